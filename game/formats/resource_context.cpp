#include "game/formats/resource_context.hpp"

#include "game/formats/resource_names.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

std::int32_t readI16(ResourceBytes bytes, std::size_t offset) {
    return static_cast<std::int16_t>(readU16(bytes, offset));
}

constexpr std::size_t paletteOffset = 36;
constexpr std::size_t paletteEnd = paletteOffset + 256 * 8;
constexpr std::size_t nameCapacity = 15;
constexpr std::size_t templateNameCapacity = 47;
constexpr std::size_t maxPlayListLength = 33;

// Records may be shared: many templates can name one pose record, many flats one button
// list. Each table is checked against its own record, but the entries read in total are
// also held to a budget proportional to the container's bytes, so that a small file of
// shared records cannot unfold into billions of entries. Unshared data uses at least 16
// bytes per entry, so real contexts stay far below it.
class EntryBudget {
public:
    explicit EntryBudget(const ResourceContainer& container) {
        std::size_t bytes = 0;
        for (const ContainerRecord& slot : container.slots()) bytes += slot.payload.size();
        left_ = bytes / 4 + 1024;
    }
    void spend(std::size_t entries) {
        if (entries > left_) fail("resource directory exceeds container");
        left_ -= entries;
    }

private:
    std::size_t left_ = 0;
};

ResourcePose parsePose(const ResourceContainer& container, std::uint32_t index, std::string name,
                       EntryBudget& budget) {
    const ResourceBytes record = container.record(index);
    // A record too short to hold the count fails as a directory that does not fit.
    if (record.size < 118) fail("resource directory exceeds container");
    const std::uint32_t frameCount = readU32(record, 114);
    if ((record.size - 118) / 44 < frameCount) fail("resource directory exceeds container");
    budget.spend(frameCount);

    ResourcePose pose;
    pose.name = std::move(name);
    pose.record = index;
    pose.frames.reserve(frameCount);
    for (std::size_t i = 0; i < frameCount; ++i) {
        const std::size_t at = 118 + 44 * i;
        PoseFrame frame;
        frame.spriteRecord = readU32(record, at);
        requireRecord(container, frame.spriteRecord, false);
        frame.step = readI16(record, at + 8);
        frame.secondStep = readI16(record, at + 10);
        frame.top = readI16(record, at + 22);
        frame.left = readI16(record, at + 24);
        frame.bottom = readI16(record, at + 26);
        frame.right = readI16(record, at + 28);
        frame.viewAngle = readI16(record, at + 40);
        frame.scale = readI16(record, at + 42);
        pose.frames.push_back(frame);
    }

    const std::size_t playLength = readU16(record, 112);
    if (playLength > maxPlayListLength) fail("invalid resource play-list length");
    pose.playList.reserve(playLength);
    for (std::size_t i = 0; i < playLength; ++i) pose.playList.push_back(readI16(record, 46 + 2 * i) - 1);
    return pose;
}

void parseStageLayout(ResourceContext& context, ResourceBytes header, EntryBudget& budget) {
    const ResourceContainer& container = context.container;
    context.firstStageValue = readI16(header, 28);
    context.secondStageValue = readI16(header, 30);
    context.scriptRecord = readU32(header, 32);
    context.name = readPascalString(header, 2084, nameCapacity);

    const std::uint32_t flatCount = readCountedTable(header, 2100, 2104, 28);
    context.templates.reserve(flatCount);
    for (std::size_t i = 0; i < flatCount; ++i) {
        const std::size_t at = 2104 + 28 * i;
        ResourceTemplate flat;
        flat.scriptRecord = readU32(header, at);
        flat.backdropRecord = readU32(header, at + 4);
        flat.record = readU32(header, at + 8);
        flat.name = readPascalString(header, at + 12, nameCapacity);
        flat.firstStageValue = context.firstStageValue;
        flat.secondStageValue = context.secondStageValue;
        requireRecord(container, flat.scriptRecord, true);
        requireRecord(container, flat.backdropRecord, true);

        if (flat.record != 0) {
            const ResourceBytes list = container.record(flat.record);
            const std::uint32_t buttonCount = readCountedTable(list, 0, 4, 32);
            budget.spend(buttonCount);
            flat.buttons.reserve(buttonCount);
            for (std::size_t j = 0; j < buttonCount; ++j) {
                const std::size_t entry = 4 + 32 * j;
                StageButton button;
                button.top = readI16(list, entry + 4);
                button.left = readI16(list, entry + 6);
                button.bottom = readI16(list, entry + 8);
                button.right = readI16(list, entry + 10);
                button.scriptRecord = readU32(list, entry + 12);
                button.name = readPascalString(list, entry + 16, nameCapacity);
                requireRecord(container, button.scriptRecord, true);
                flat.buttons.push_back(std::move(button));
            }
        }
        context.templates.push_back(std::move(flat));
    }
}

void parseCastLayout(ResourceContext& context, ResourceBytes header, EntryBudget& budget) {
    const ResourceContainer& container = context.container;
    context.scriptRecord = readU32(header, 2340);
    context.name = readPascalString(header, 2344, nameCapacity);

    const std::uint32_t templateCount = readCountedTable(header, 2360, 2364, 16);
    context.templates.reserve(templateCount);
    for (std::size_t i = 0; i < templateCount; ++i) {
        ResourceTemplate figure;
        figure.record = readU32(header, 2364 + 16 * i);
        const ResourceBytes record = container.record(figure.record);
        figure.scriptRecord = readU32(record, 38);
        figure.name = readPascalString(record, 42, templateNameCapacity);
        std::copy_n(record.data, templateLeadingBytes, figure.leadingBytes.begin());
        requireRecord(container, figure.scriptRecord, true);

        const std::uint32_t poseCount = readCountedTable(record, 90, 94, 32);
        budget.spend(poseCount);
        figure.poses.reserve(poseCount);
        for (std::size_t j = 0; j < poseCount; ++j) {
            std::string poseName = readPascalString(record, 110 + 32 * j, nameCapacity);
            const std::uint32_t poseRecord = readU32(record, 94 + 32 * j);
            figure.poses.push_back(parsePose(container, poseRecord, std::move(poseName), budget));
        }
        context.templates.push_back(std::move(figure));
    }
}

template <typename Item>
const Item* findByName(const std::vector<Item>& items, std::string_view name) {
    for (const Item& item : items)
        if (sameNameIgnoringCase(item.name, name)) return &item;
    return nullptr;
}

} // namespace

ResourceBytes ResourceContext::scriptBytes() const {
    if (scriptRecord == 0) return {};
    return container.record(scriptRecord);
}

void requireRecord(const ResourceContainer& container, std::uint32_t index, bool allowZero) {
    if (index == 0 && allowZero) return;
    container.record(index);
}

std::uint32_t readCountedTable(ResourceBytes bytes, std::size_t countOffset,
                               std::size_t tableOffset, std::size_t entrySize) {
    const std::uint32_t count = readU32(bytes, countOffset);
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
    context.palette = readPalette(header, paletteOffset);

    EntryBudget budget(context.container);
    if (kind == ContextKind::stage)
        parseStageLayout(context, header, budget);
    else
        parseCastLayout(context, header, budget);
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
    return findByName(resourceTemplate.poses, name);
}

} // namespace vorn
