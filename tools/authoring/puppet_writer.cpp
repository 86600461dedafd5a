/*
 * Assembles the four fixed records of a puppet side by side while collecting the scripts, voices,
 * tracks and cels they refer to. Each collected record gets its number at once, and that number
 * goes straight into the fixed record being built. Numbers therefore follow the order of the
 * calls, and the collection is emptied only at the end, behind the four fixed records.
 */
#include "tools/authoring/puppet_writer.hpp"

#include "tools/authoring/byte_writer.hpp"
#include "tools/authoring/container_writer.hpp"

namespace vorn::authoring {

namespace {

// Records after the four fixed ones, handed out in order.
class ExtraRecords {
public:
    // The size is read after the push, so the first record gets 3 + 1 = 4, the slot after the
    // fixed ones.
    std::uint32_t add(std::vector<std::uint8_t> bytes) {
        records_.push_back(std::move(bytes));
        return static_cast<std::uint32_t>(3 + records_.size());
    }
    std::uint32_t addOptional(const std::vector<std::uint8_t>& bytes) { return bytes.empty() ? 0 : add(bytes); }
    // Gives the records away, so it must come after the last add.
    std::vector<std::vector<std::uint8_t>> take() { return std::move(records_); }

private:
    std::vector<std::vector<std::uint8_t>> records_;
};

// Sets an exact length: shorter data is filled with zeros, longer data is cut.
void padTo(std::vector<std::uint8_t>& out, std::size_t size) { out.resize(size, 0); }

} // namespace

// Frames are joined without a count or separator; each takes 16 zero bytes plus 6 per entry.
std::vector<std::uint8_t> writePuppetTrack(const std::vector<TrackFrame>& frames) {
    std::vector<std::uint8_t> out;
    for (const TrackFrame& frame : frames) {
        out.resize(out.size() + 16, 0);
        for (const TrackEntry& entry : frame) {
            putS16(out, entry.cel);
            putS16(out, entry.y);
            putS16(out, entry.x);
        }
    }
    return out;
}

std::vector<std::uint8_t> writePuppet(const PuppetDesign& puppet) {
    ExtraRecords extra;

    std::vector<std::uint8_t> scripts(22, 0);
    putS16(scripts, static_cast<std::int32_t>(puppet.scripts.size()));
    for (const PuppetScriptDesign& script : puppet.scripts) {
        putU32(scripts, extra.add(script.record));
        putU32(scripts, 0);
        putPascalString(scripts, script.name, 31);
    }

    std::vector<std::uint8_t> header;
    putU32(header, puppet.version);
    padTo(header, 32);
    putU16(header, puppet.replyVoice ? 1 : 0);
    padTo(header, 60);
    // Each 8-bit channel becomes the high byte of a 16-bit word: 0xFF8000 gives 0xFF00, 0x8000 and
    // 0. Eight bytes per colour from offset 60 end at 2108, two more than are kept.
    for (std::uint32_t colour : puppet.palette) {
        putU16(header, (colour >> 16 & 0xFF) << 8);
        putU16(header, (colour >> 8 & 0xFF) << 8);
        putU16(header, (colour & 0xFF) << 8);
        putU16(header, 0);
    }
    // The last palette entry's unused word is where the idles begin.
    header.resize(2106);
    // The pairs are stored as two arrays, the four first values and then the four second ones.
    for (const auto& idle : puppet.idles) putU32(header, idle.first);
    for (const auto& idle : puppet.idles) putU32(header, idle.second);
    putU32(header, puppet.overlayCel);
    putPascalString(header, puppet.name, 15);
    putS16(header, static_cast<std::int32_t>(puppet.lines.size()));
    for (const PuppetLineDesign& line : puppet.lines) {
        // Offsets within a line count from its own start: stance at 0, voice at 8, track at 12,
        // strings from 24.
        const std::size_t at = header.size();
        putS16(header, line.stance);
        padTo(header, at + 8);
        putU32(header, extra.addOptional(line.voice));
        putU32(header, line.track.empty() ? 0 : extra.add(writePuppetTrack(line.track)));
        padTo(header, at + 24);
        putPascalString(header, line.text, 255);
        putPascalString(header, line.name, 31);
    }

    std::vector<std::uint8_t> replies(22, 0);
    putS16(replies, static_cast<std::int32_t>(puppet.replies.size()));
    for (const PuppetReplyDesign& reply : puppet.replies) {
        putU32(replies, extra.addOptional(reply.voice));
        putU32(replies, reply.value);
        putPascalString(replies, reply.text, 255);
        putPascalString(replies, reply.name, 31);
    }

    std::vector<std::uint8_t> stance;
    for (const PuppetLayerDesign& layer : puppet.layers) {
        const std::size_t at = stance.size();
        padTo(stance, at + 22);
        // Count and position end at byte 28 of the layer's 262, leaving room for 58 four-byte cel
        // numbers before the padTo below would cut them.
        putS16(stance, layer.celCount.value_or(static_cast<std::int16_t>(layer.cels.size())));
        putS16(stance, layer.y);
        putS16(stance, layer.x);
        for (const auto& cel : layer.cels) putU32(stance, extra.add(cel));
        padTo(stance, at + 262);
    }
    padTo(stance, puppet.stanceSize);

    // Positions here are the record numbers 0 to 3, and the extras must follow in the order they
    // were added.
    std::vector<std::vector<std::uint8_t>> records = {header, replies, scripts, stance};
    for (auto& record : extra.take()) records.push_back(std::move(record));
    return writeContainer(records);
}

} // namespace vorn::authoring
