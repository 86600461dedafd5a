/*
 * Turns the plain description of a stage, cast or shop into container bytes. writeContextFile
 * walks the description and gathers finished records in a SlotList, whose indices become the
 * references between records. A record can only be built once the indices of the records it points
 * to are known, so children are added first and the header goes into slot 0 at the end. The
 * builders append fields in file order, so every field's offset depends on the exact size of those
 * before it.
 */
#include "tools/authoring/context_writer.hpp"

#include "tools/authoring/byte_writer.hpp"
#include "tools/authoring/container_writer.hpp"

#include <stdexcept>

namespace vorn::authoring {

namespace {

// The size is the total length to reach, not a number of bytes to add; callers that skip a gap
// pass out.size() plus the gap. Without the check, resize would silently cut off fields already
// written.
void padTo(std::vector<std::uint8_t>& out, std::size_t size) {
    if (out.size() > size) throw std::logic_error("record field laid out past its offset");
    out.resize(size, 0);
}

// Slot allocation for writeContextFile: slot 0 is the header.
class SlotList {
public:
    // The one empty payload holds the header's place, so add never returns 0 and 0 is free to mean
    // "no record".
    SlotList() : payloads_(1) {}
    std::uint32_t add(std::vector<std::uint8_t> payload) {
        payloads_.push_back(std::move(payload));
        return static_cast<std::uint32_t>(payloads_.size() - 1);
    }
    std::uint32_t addOptional(const std::vector<std::uint8_t>& payload) {
        return payload.empty() ? 0 : add(payload);
    }
    void set(std::uint32_t index, std::vector<std::uint8_t> payload) { payloads_[index] = std::move(payload); }
    // Takes an index before the contents exist. A later set must fill it, or the slot goes out
    // with an empty payload.
    std::uint32_t reserve() { return add({}); }
    const std::vector<std::vector<std::uint8_t>>& payloads() const { return payloads_; }

private:
    std::vector<std::vector<std::uint8_t>> payloads_;
};

} // namespace

void putPaletteEntries(std::vector<std::uint8_t>& out, const Palette& palette) {
    for (const std::uint32_t colour : palette) {
        putU16(out, 0);
        for (const unsigned shift : {16u, 8u, 0u}) {
            const unsigned channel = (colour >> shift) & 0xFF;
            // Multiplying by 257 repeats the byte in both halves: 0x87 becomes 0x8787, and 0xFF
            // reaches the full 0xFFFF.
            putU16(out, channel * 257u);
        }
    }
}

// The palette starts at 36 and fills 2048 bytes, which puts the name at 2084, the flat count at
// 2100 and the first 28-byte flat entry at 2104. Names must fit in 15 characters, since a longer
// one is written whole and shifts all that follows.
std::vector<std::uint8_t> writeStageHeader(const StageHeaderFields& layout) {
    std::vector<std::uint8_t> out;
    putU32(out, resourceContextVersion);
    padTo(out, 28);
    putS16(out, layout.firstStageValue);
    putS16(out, layout.secondStageValue);
    putU32(out, layout.scriptRecord);
    putPaletteEntries(out, layout.palette);
    putPascalString(out, layout.name, 15);
    putU32(out, static_cast<std::uint32_t>(layout.flats.size()));
    for (const FlatEntry& flat : layout.flats) {
        putU32(out, flat.scriptRecord);
        putU32(out, flat.backdropRecord);
        putU32(out, flat.buttonListRecord);
        putPascalString(out, flat.name, 15);
    }
    return out;
}

std::vector<std::uint8_t> writeCastHeader(const CastHeaderFields& layout) {
    std::vector<std::uint8_t> out;
    putU32(out, resourceContextVersion);
    padTo(out, 36);
    putPaletteEntries(out, layout.palette);
    // The palette ends at 36 + 2048 = 2084, so this leaves 256 zero bytes before the script index.
    padTo(out, 2340);
    putU32(out, layout.scriptRecord);
    putPascalString(out, layout.name, 15);
    putU32(out, static_cast<std::uint32_t>(layout.templateRecords.size()));
    for (const std::uint32_t record : layout.templateRecords) {
        putU32(out, record);
        // The argument is computed before the call, so this adds 12 zero bytes and makes each
        // template entry 16 bytes long.
        padTo(out, out.size() + 12);
    }
    return out;
}

std::vector<std::uint8_t> writeButtonList(const std::vector<ButtonEntry>& buttons) {
    std::vector<std::uint8_t> out;
    putU32(out, static_cast<std::uint32_t>(buttons.size()));
    for (const ButtonEntry& button : buttons) {
        putU32(out, 0);
        // The file order is top, left, bottom, right, while AuthoredButton lists left before top;
        // swapping them here would transpose the rectangle.
        putS16(out, button.top);
        putS16(out, button.left);
        putS16(out, button.bottom);
        putS16(out, button.right);
        putU32(out, button.scriptRecord);
        putPascalString(out, button.name, 15);
    }
    return out;
}

std::vector<std::uint8_t> writeTemplateRecord(const TemplateRecordFields& layout) {
    std::vector<std::uint8_t> out(layout.leadingBytes.begin(), layout.leadingBytes.end());
    putU32(out, layout.scriptRecord);
    putPascalString(out, layout.name, 47);
    putU32(out, static_cast<std::uint32_t>(layout.poses.size()));
    for (const PoseEntry& pose : layout.poses) {
        putU32(out, pose.poseRecord);
        padTo(out, out.size() + 12);
        putPascalString(out, pose.name, 15);
    }
    return out;
}

std::vector<std::uint8_t> writePoseRecord(const PoseRecordFields& layout) {
    if (layout.storedPlayList.size() > 33) throw std::invalid_argument("a play-list holds at most 33 steps");
    std::vector<std::uint8_t> out(46, 0);
    // All 33 places are written however short the list is, which keeps the step count at 46 + 66 =
    // 112 and the frames at 118. Unused places hold 0, which is no valid step because stored steps
    // count from 1.
    for (std::size_t i = 0; i < 33; ++i)
        putS16(out, i < layout.storedPlayList.size() ? layout.storedPlayList[i] : 0);
    putU16(out, static_cast<unsigned>(layout.storedPlayList.size()));
    putU32(out, static_cast<std::uint32_t>(layout.frames.size()));
    // Each frame entry takes 44 bytes, gaps included.
    for (const FrameEntry& frame : layout.frames) {
        putU32(out, frame.spriteRecord);
        putU32(out, 0);
        putS16(out, frame.step);
        putS16(out, frame.secondStep);
        padTo(out, out.size() + 10);
        putS16(out, frame.top);
        putS16(out, frame.left);
        putS16(out, frame.bottom);
        putS16(out, frame.right);
        padTo(out, out.size() + 10);
        putS16(out, frame.viewAngle);
        putS16(out, frame.scale);
    }
    return out;
}

std::vector<std::uint8_t> writeContextFile(const AuthoredContext& context) {
    SlotList slots;
    const std::uint32_t script = slots.addOptional(context.script);
    if (context.kind == ContextKind::stage) {
        StageHeaderFields header{context.firstStageValue, context.secondStageValue, script,
                               context.palette, context.name, {}};
        for (const AuthoredFlat& flat : context.flats) {
            // Braced initialisers run left to right, so the script gets a lower slot than the
            // backdrop. The button list stays 0 for a flat without buttons.
            FlatEntry entry{slots.addOptional(flat.script), slots.addOptional(flat.backdrop), 0, flat.name};
            if (!flat.buttons.empty()) {
                std::vector<ButtonEntry> buttons;
                for (const AuthoredButton& button : flat.buttons)
                    buttons.push_back({button.name, slots.addOptional(button.script), button.left,
                                       button.top, button.right, button.bottom});
                entry.buttonListRecord = slots.add(writeButtonList(buttons));
            }
            header.flats.push_back(std::move(entry));
        }
        slots.set(0, writeStageHeader(header));
    } else {
        CastHeaderFields header{script, context.palette, context.name, {}};
        for (const AuthoredTemplate& figure : context.templates) {
            // Reserving first puts the template ahead of its own parts. With no context script, a
            // first template with a script and one single-frame pose takes slot 1, its script 2,
            // the sprite 3 and the pose 4.
            const std::uint32_t record = slots.reserve();
            TemplateRecordFields layout{{}, slots.addOptional(figure.script), figure.name, {}};
            for (const AuthoredPose& pose : figure.poses) {
                PoseRecordFields poseFields;
                // Authored steps count from 0 and stored ones from 1, so 0, 2, 1 becomes 1, 3, 2.
                for (const std::int32_t step : pose.playList) poseFields.storedPlayList.push_back(step + 1);
                // Sprites go through add rather than addOptional, so even an empty one gets its
                // own slot instead of index 0.
                for (const AuthoredFrame& frame : pose.frames)
                    poseFields.frames.push_back({slots.add(frame.sprite), frame.step, frame.secondStep,
                                               frame.viewAngle, frame.scale, frame.left, frame.top,
                                               frame.right, frame.bottom});
                layout.poses.push_back({slots.add(writePoseRecord(poseFields)), pose.name});
            }
            slots.set(record, writeTemplateRecord(layout));
            header.templateRecords.push_back(record);
        }
        slots.set(0, writeCastHeader(header));
    }
    return writeContainer(slots.payloads());
}

} // namespace vorn::authoring
