#include "game/formats/resource_context.hpp"

#include "game/formats/resource_names.hpp"

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace vorn {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

constexpr std::size_t paletteOffset = 36;
// 36 + 2048 = 2084, the offset at which the stage layout's name begins.
constexpr std::size_t paletteEnd = paletteOffset + 256 * 8;
constexpr std::size_t nameCapacity = 15;
constexpr std::size_t templateNameCapacity = 47;
// 33 words from offset 46 end at 112, where the length word itself lies, so a longer list would
// read past its slots.
constexpr std::size_t maxPlayListLength = 33;

// What a pose record holds; the pose's name belongs to the entry that names the record.
struct PoseRecord {
    std::vector<std::int32_t> playList;
    SharedList<PoseFrame> frames;
};

// Records may be shared: many flats can name one button list, many templates one template
// record, many pose entries one pose record. Each record is parsed the first time it is
// named and every later entry takes the same parsed result, so the work and the memory of
// an open stay proportional to the file's size, however often its records are named. A
// record that fails to parse fails the whole open, so nothing half-parsed is ever reused.
class ParsedRecords {
public:
    explicit ParsedRecords(const ResourceContainer& container) : container_(container) {}

    // The list is parsed before emplace is entered, so a failure leaves no entry behind.
    // References to unordered_map values survive later insertions, which lets this and the two
    // lookups like it return one.
    const SharedList<StageButton>& buttonList(std::uint32_t index) {
        const auto known = buttonLists_.find(index);
        if (known != buttonLists_.end()) return known->second;
        return buttonLists_.emplace(index, parseButtonList(index)).first->second;
    }

    // Appends the figure of the template record at `index` to `figures`. Most casts name each
    // record once, so the figure is parsed where it is kept; a record named again is copied
    // from the first figure made of it, found by slot (a table as long as the slot count is
    // one allocation where a node per record was one each).
    void addFigure(std::vector<ResourceTemplate>& figures, std::uint32_t index) {
        if (figureAtSlot_.empty()) figureAtSlot_.assign(container_.slotCount(), 0);
        if (index < figureAtSlot_.size() && figureAtSlot_[index] != 0) {
            const ResourceTemplate earlier = figures[figureAtSlot_[index] - 1];
            figures.push_back(earlier);
            return;
        }
        // Parsed where it is kept: a figure that fails takes the whole open with it, so a
        // half-filled one at the end of the list is never seen.
        ResourceTemplate& figure = figures.emplace_back();
        figure.record = index;
        parseTemplate(index, figure); // fails for a slot past the count
        figureAtSlot_[index] = static_cast<std::uint32_t>(figures.size());
    }

private:
    const PoseRecord& poseRecord(std::uint32_t index) {
        const auto known = poses_.find(index);
        if (known != poses_.end()) return known->second;
        return poses_.emplace(index, parsePose(index)).first->second;
    }

    SharedList<StageButton> parseButtonList(std::uint32_t index) const {
        const ResourceBytes list = container_.record(index);
        const std::uint32_t buttonCount = readCountedTable(list, 0, 4, 32);
        std::vector<StageButton> buttons;
        buttons.reserve(buttonCount);
        for (std::size_t j = 0; j < buttonCount; ++j) {
            const std::size_t entry = 4 + 32 * j;
            StageButton& button = buttons.emplace_back();
            button.top = readS16(list, entry + 4);
            button.left = readS16(list, entry + 6);
            button.bottom = readS16(list, entry + 8);
            button.right = readS16(list, entry + 10);
            button.scriptRecord = readU32(list, entry + 12);
            assignPascalString(button.name, list, entry + 16, nameCapacity);
            requireRecord(container_, button.scriptRecord, true);
        }
        return SharedList<StageButton>(std::move(buttons));
    }

    void parseTemplate(std::uint32_t index, ResourceTemplate& figure) {
        const ResourceBytes record = container_.record(index);
        figure.scriptRecord = readU32(record, 38);
        assignPascalString(figure.name, record, 42, templateNameCapacity);
        // A copy of known length that the compiler does in a few moves, not a library call.
        std::memcpy(figure.leadingBytes.data(), record.data, templateLeadingBytes);
        requireRecord(container_, figure.scriptRecord, true);

        const std::uint32_t poseCount = readCountedTable(record, 90, 94, 32);
        if (poseCount == 0) return; // no list at all, as one made of no poses would be
        std::vector<ResourcePose> poses;
        poses.reserve(poseCount);
        for (std::size_t j = 0; j < poseCount; ++j) {
            ResourcePose& pose = poses.emplace_back();
            assignPascalString(pose.name, record, 110 + 32 * j, nameCapacity);
            pose.record = readU32(record, 94 + 32 * j);
            const PoseRecord& parsed = poseRecord(pose.record);
            pose.playList = parsed.playList;
            pose.frames = parsed.frames;
        }
        figure.poses = SharedList<ResourcePose>(std::move(poses));
    }

    PoseRecord parsePose(std::uint32_t index) const {
        const ResourceBytes record = container_.record(index);
        // A record too short to hold the count fails as a directory that does not fit.
        if (record.size < 118) fail("resource directory exceeds container");
        const std::uint32_t frameCount = readU32(record, 114);
        // The size test above keeps the subtraction from wrapping. A record of 206 bytes has room
        // for (206 - 118) / 44 = 2 frames.
        if ((record.size - 118) / 44 < frameCount) fail("resource directory exceeds container");

        std::vector<PoseFrame> frames;
        frames.reserve(frameCount);
        for (std::size_t i = 0; i < frameCount; ++i) {
            const std::size_t at = 118 + 44 * i;
            PoseFrame frame;
            frame.spriteRecord = readU32(record, at);
            // With allowZero false, 0 is looked up like any other slot instead of meaning none.
            requireRecord(container_, frame.spriteRecord, false);
            frame.step = readS16(record, at + 8);
            frame.secondStep = readS16(record, at + 10);
            frame.top = readS16(record, at + 22);
            frame.left = readS16(record, at + 24);
            frame.bottom = readS16(record, at + 26);
            frame.right = readS16(record, at + 28);
            frame.viewAngle = readS16(record, at + 40);
            frame.scale = readS16(record, at + 42);
            frames.push_back(frame);
        }

        PoseRecord pose;
        const std::size_t playLength = readU16(record, 112);
        if (playLength > maxPlayListLength) fail("invalid resource play-list length");
        pose.playList.reserve(playLength);
        // Stored steps count from 1 and PoseFrame::step from 0, so a stored 1 becomes 0. A stored
        // 0 becomes -1. The reads end at 112 at the latest, inside the 118 bytes already required.
        for (std::size_t i = 0; i < playLength; ++i) pose.playList.push_back(readS16(record, 46 + 2 * i) - 1);
        pose.frames = SharedList<PoseFrame>(std::move(frames));
        return pose;
    }

    const ResourceContainer& container_;
    std::unordered_map<std::uint32_t, SharedList<StageButton>> buttonLists_;
    std::vector<std::uint32_t> figureAtSlot_; // 1 + position of the first figure made of it, 0 when none
    std::unordered_map<std::uint32_t, PoseRecord> poses_;
};

void parseStageLayout(ResourceContext& context, ResourceBytes header) {
    const ResourceContainer& container = context.container;
    context.firstStageValue = readS16(header, 28);
    context.secondStageValue = readS16(header, 30);
    context.scriptRecord = readU32(header, 32);
    assignPascalString(context.name, header, 2084, nameCapacity);

    ParsedRecords records(container);
    const std::uint32_t flatCount = readCountedTable(header, 2100, 2104, 28);
    context.templates.reserve(flatCount);
    for (std::size_t i = 0; i < flatCount; ++i) {
        const std::size_t at = 2104 + 28 * i;
        ResourceTemplate& flat = context.templates.emplace_back();
        flat.scriptRecord = readU32(header, at);
        flat.backdropRecord = readU32(header, at + 4);
        flat.record = readU32(header, at + 8);
        assignPascalString(flat.name, header, at + 12, nameCapacity);
        flat.firstStageValue = context.firstStageValue;
        flat.secondStageValue = context.secondStageValue;
        requireRecord(container, flat.scriptRecord, true);
        requireRecord(container, flat.backdropRecord, true);
        if (flat.record != 0) flat.buttons = records.buttonList(flat.record);
    }
}

void parseCastLayout(ResourceContext& context, ResourceBytes header) {
    context.scriptRecord = readU32(header, 2340);
    assignPascalString(context.name, header, 2344, nameCapacity);

    ParsedRecords records(context.container);
    const std::uint32_t templateCount = readCountedTable(header, 2360, 2364, 16);
    context.templates.reserve(templateCount);
    for (std::size_t i = 0; i < templateCount; ++i) records.addFigure(context.templates, readU32(header, 2364 + 16 * i));
}

template <typename Item>
const Item* findByName(const std::vector<Item>& items, std::string_view name) {
    // A linear search in file order, so the first of several equal names wins.
    for (const Item& item : items)
        if (sameNameIgnoringCase(item.name, name)) return &item;
    return nullptr;
}

} // namespace

ResourceBytes ResourceContext::scriptBytes() const {
    // 0 has to be caught here, since record(0) would return the header's bytes as the script.
    if (scriptRecord == 0) return {};
    return container.record(scriptRecord);
}

void requireRecord(const ResourceContainer& container, std::uint32_t index, bool allowZero) {
    if (index == 0 && allowZero) return;
    // Called only for its exception; the view is dropped.
    container.record(index);
}

std::uint32_t readCountedTable(ResourceBytes bytes, std::size_t countOffset,
                               std::size_t tableOffset, std::size_t entrySize) {
    const std::uint32_t count = readU32(bytes, countOffset);
    // The offset is compared first so that the subtraction cannot wrap, and the division avoids
    // overflow in count * entrySize. entrySize must not be 0.
    if (tableOffset > bytes.size || (bytes.size - tableOffset) / entrySize < count)
        fail("resource directory exceeds container");
    return count;
}

ResourceContext parseResourceContext(ResourceContainer container, ContextKind kind) {
    ResourceContext context;
    context.kind = kind;
    context.container = std::move(container);
    const ResourceBytes header = context.container.record(0);
    if (readU32(header, 0) != resourceContextVersion) fail("resource context requires Marrowby 1");
    if (header.size < paletteEnd) fail("truncated resource palette");
    readPaletteInto(context.palette, header, paletteOffset);

    if (kind == ContextKind::stage)
        parseStageLayout(context, header);
    else
        parseCastLayout(context, header);
    requireRecord(context.container, context.scriptRecord, true);
    return context;
}

ResourceContext openResourceContext(const std::filesystem::path& path, ContextKind kind) {
    return parseResourceContext(openContainer(path), kind);
}

const ResourceTemplate* findTemplate(const ResourceContext& context, std::string_view name) {
    return findByName(context.templates, name);
}

const ResourcePose* findPose(const ResourceTemplate& resourceTemplate, std::string_view name) {
    return findByName(resourceTemplate.poses.items(), name);
}

} // namespace vorn
