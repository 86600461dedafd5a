/*
 * Loads a puppet from the first four slots of a container: the header with its dialogue lines, the
 * replies, the scripts and the stance. parsePuppet stores the container in the Puppet first, and
 * each reader then fetches its slot from there and fills its own part. Table counts are checked
 * against the record size before any entry is read. Animation tracks are left alone at load;
 * lineTrack decodes one from the kept container when asked.
 */
#include "game/formats/puppet.hpp"

#include "game/formats/resource_names.hpp"

#include <stdexcept>

namespace vorn {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// Sizes and offsets are in bytes. Tables start right after their 16-bit count, which lies at 22
// for the directories and at 2158 for the lines.
constexpr std::size_t lineSize = 312;
constexpr std::size_t linesOffset = 2160;
constexpr std::size_t replySize = 296;
constexpr std::size_t scriptEntrySize = 40;
constexpr std::size_t directoryOffset = 24;
constexpr std::size_t stanceSize = 2904;
constexpr std::size_t layerSize = 262;
constexpr std::size_t trackFrameSize = 82;

// A table of `count` entries of `entrySize` bytes from `offset` must fit in the record.
bool tableFits(ResourceBytes record, std::size_t offset, std::int32_t count, std::size_t entrySize) {
    if (count < 0) return false;
    // Divides the space left instead of multiplying the count, so a huge count cannot overflow. A
    // 344-byte record with 40-byte entries from 24 has room for 8. An offset past the end leaves
    // room for none.
    const std::size_t room = record.size >= offset ? (record.size - offset) / entrySize : 0;
    return room >= static_cast<std::size_t>(count);
}

// A record that is present and at least `minimum` bytes long.
ResourceBytes directory(const ResourceContainer& container, std::size_t slot, std::size_t minimum) {
    const ResourceBytes record = container.record(slot);
    if (record.size < minimum) throwOutsideResource();
    return record;
}

// Looks the record up for its check alone and returns the number unchanged, so it can wrap a read
// in place.
std::uint32_t presentReference(const ResourceContainer& container, std::uint32_t reference) {
    container.record(reference);
    return reference;
}

// The first entry that matches by either field wins, so an earlier entry's text beats a later
// entry's name. Empty text finds nothing, which keeps entries without a name from being matched by
// it.
template <typename Entry>
std::optional<std::size_t> findByNameOrText(const std::vector<Entry>& entries, const std::string& text) {
    if (text.empty()) return std::nullopt;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (sameNameIgnoringCase(entries[i].name, text) || sameNameIgnoringCase(entries[i].text, text)) return i;
    return std::nullopt;
}

void readScripts(Puppet& puppet) {
    // The minimum of 24 bytes guarantees that the count at 22 can be read.
    const ResourceBytes record = directory(puppet.container, 2, directoryOffset);
    const std::int32_t count = readS16(record, 22);
    if (!tableFits(record, directoryOffset, count, scriptEntrySize)) fail("invalid puppet script directory");
    for (std::int32_t i = 0; i < count; ++i) {
        const std::size_t at = directoryOffset + scriptEntrySize * static_cast<std::size_t>(i);
        PuppetScriptEntry entry;
        entry.record = presentReference(puppet.container, readU32(record, at));
        entry.name = readPascalString(record, at + 8, 31);
        puppet.scripts.push_back(std::move(entry));
    }
}

void readHeader(Puppet& puppet) {
    const ResourceBytes header = directory(puppet.container, 0, 4);
    if (readU32(header, 0) != 0x00010000) fail("only Marrowby 1 puppets supported");
    puppet.name = readPascalString(header, 2142, 15);
    for (std::size_t i = 0; i < 256; ++i) {
        const std::size_t at = 60 + 8 * i;
        // Only five bytes are taken because the table runs close to the next field: the last entry
        // starts at 2100, its slice ends at 2105, and the idle values begin at 2106.
        ResourceBytes components = header.slice(at + 1, 5); // the high bytes at +1, +3, +5
        puppet.palette[i] = static_cast<std::uint32_t>(components.data[0]) << 16 |
                            static_cast<std::uint32_t>(components.data[2]) << 8 | components.data[4];
    }
    puppet.palette[0] = 0x000000;
    puppet.palette[255] = 0xFFFFFF;
    puppet.overlayCel = readU32(header, 2138);
    puppet.replyVoice = readU16(header, 32) != 0;
    // The idle values are two parallel arrays of four, not four pairs: "idle 3" takes its numbers
    // from 2114 and 2130.
    for (std::size_t j = 0; j < 4; ++j)
        puppet.idles[j] = {"idle " + std::to_string(j + 1), static_cast<std::int32_t>(readU32(header, 2106 + 4 * j)),
                           static_cast<std::int32_t>(readU32(header, 2122 + 4 * j))};

    const std::int32_t count = readS16(header, 2158);
    if (!tableFits(header, linesOffset, count, lineSize)) fail("invalid dialogue table");
    for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t at = linesOffset + lineSize * static_cast<std::size_t>(k);
        PuppetLine line;
        // The text with its length byte fills 24 to 279 of the entry, and the name fills 280 to
        // 311, its end.
        line.name = readPascalString(header, at + 280, 31);
        line.text = readPascalString(header, at + 24, 255);
        // Voice and track are stored without looking them up; a track's record is first fetched in
        // lineTrack.
        line.voice = readU32(header, at + 8);
        line.track = readU32(header, at + 12);
        line.stance = readS16(header, at);
        if (line.stance != 0) fail("unexpected v1 stance");
        puppet.lines.push_back(std::move(line));
    }
}

void readReplies(Puppet& puppet) {
    const ResourceBytes record = directory(puppet.container, 1, directoryOffset);
    const std::int32_t count = readS16(record, 22);
    if (!tableFits(record, directoryOffset, count, replySize)) fail("invalid player reply directory");
    for (std::int32_t k = 0; k < count; ++k) {
        const std::size_t at = directoryOffset + replySize * static_cast<std::size_t>(k);
        PuppetReply reply;
        reply.voice = readU32(record, at);
        reply.value = readU32(record, at + 4);
        reply.text = readPascalString(record, at + 8, 255);
        reply.name = readPascalString(record, at + 264, 31);
        // Unlike the voice of a line, a reply's voice is looked up at load.
        presentReference(puppet.container, reply.voice);
        puppet.replies.push_back(std::move(reply));
    }
}

void readStance(Puppet& puppet) {
    const ResourceBytes stance = puppet.container.record(3);
    if (stance.size != stanceSize) fail("invalid v1 stance size");
    for (std::size_t layer = 0; layer < puppetLayerCount; ++layer) {
        const std::size_t at = layerSize * layer;
        // The cast turns a negative count into a large one, -1 into 65535, so the single test
        // below refuses both.
        const auto count = static_cast<std::uint16_t>(readS16(stance, at + 22));
        if (count > 32) fail("invalid layer count");
        PuppetLayer& target = puppet.layers[layer];
        target.y = readS16(stance, at + 24);
        target.x = readS16(stance, at + 26);
        // Cel numbers start 28 bytes into the layer's block; the full 32 end at 156, well inside
        // its 262 bytes.
        for (std::size_t c = 0; c < count; ++c)
            target.cels.push_back(presentReference(puppet.container, readU32(stance, at + 28 + 4 * c)));
    }
}

} // namespace

std::optional<std::size_t> Puppet::findLine(const std::string& text) const { return findByNameOrText(lines, text); }

std::optional<std::size_t> Puppet::findReply(const std::string& text) const { return findByNameOrText(replies, text); }

// Decodes the track afresh on each call. A track number of 0 means the line has none and gives an
// empty result.
std::vector<TrackFrame> Puppet::lineTrack(std::size_t lineIndex) const {
    if (lineIndex >= lines.size()) fail("invalid dialogue line");
    const std::uint32_t reference = lines[lineIndex].track;
    if (reference == 0) return {};
    const ResourceBytes track = container.record(reference);
    // The frame count comes from the length alone: 164 bytes are two frames, and a partial frame
    // is refused.
    if (track.size % trackFrameSize != 0) fail("invalid puppet track length");
    std::vector<TrackFrame> frames(track.size / trackFrameSize);
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (std::size_t layer = 0; layer < puppetLayerCount; ++layer) {
            // The first 16 bytes of a frame are skipped, then each layer has three 16-bit values:
            // frame 1, layer 2 is at 82 + 16 + 12 = 110.
            const std::size_t at = trackFrameSize * f + 16 + 6 * layer;
            frames[f][layer] = {readS16(track, at), readS16(track, at + 2), readS16(track, at + 4)};
        }
    return frames;
}

// The container must be moved in before the readers run. They do not use each other's results, so
// their order only decides which failure is reported first.
Puppet parsePuppet(ResourceContainer container) {
    Puppet puppet;
    puppet.container = std::move(container);
    readScripts(puppet);
    readHeader(puppet);
    readReplies(puppet);
    readStance(puppet);
    return puppet;
}

Puppet openPuppet(const std::filesystem::path& path) { return parsePuppet(openContainer(path)); }

} // namespace vorn
