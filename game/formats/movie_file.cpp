/*
 * Builds a Movie by following a chain of segment headers through a resource container, beginning
 * at container 0. For each header a SegmentReader checks the fixed fields, then reads the frames
 * with their hotspots and the sound bed, and hands back the number of the next header. Picture and
 * sound references are stored relative to their header and become absolute container numbers here,
 * so users of the Movie need not know which header they came from. A failed check throws and
 * abandons the Movie being built.
 */
#include "game/formats/movie_file.hpp"

#include <set>
#include <stdexcept>

namespace vorn {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

MovieRectangle readRectangle(ResourceBytes bytes, std::size_t offset) {
    return {readS16(bytes, offset), readS16(bytes, offset + 2), readS16(bytes, offset + 4), readS16(bytes, offset + 6)};
}

// Negates in unsigned arithmetic, so that even -2147483648 has a defined result, 2147483648;
// negating it as a signed number would overflow.
std::uint32_t magnitude(std::int32_t value) {
    return value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
}

// Accepts 1 to 5. The hotspot reader also relies on this range to index its table of record
// lengths.
bool validAction(std::int32_t action) { return action >= movieContinue && action <= movieReturn; }

// Numbers 13 to 15 are a gap and are refused like those above 18.
bool validTransition(std::int32_t transition) {
    return (transition >= 0 && transition <= 12) || (transition >= 16 && transition <= 18);
}

// With its length byte such a string takes 32 bytes: it fills a frame record from 48 to its end at
// 80, and it is the last field of a hotspot record.
constexpr std::size_t chainTargetCapacity = 31;

// Reads one segment. It keeps a reference to the container set, which must stay alive and in place
// until `read` returns.
class SegmentReader {
public:
    SegmentReader(const ResourceContainer& containers, std::uint64_t header)
        : containers_(containers), headerNumber_(header), bytes_(containers.record(static_cast<std::size_t>(header))) {}

    // The width and height have to be set before the frames are read, because each frame compares
    // its picture with them. `next` receives the following header's number, or 0 at the end of the
    // chain.
    MovieSegment read(std::int32_t& next) {
        MovieSegment segment;
        segment.header = headerNumber_;
        if (readU32(bytes_, 2) != 1) fail("unsupported movie header version");
        segment.height = readS16(bytes_, 34);
        segment.width = readS16(bytes_, 36);
        if (segment.height < 1 || segment.height > 480 || segment.width < 1 || segment.width > 640)
            fail("invalid movie dimensions");
        if (readS16(bytes_, 42) != 0 || readS16(bytes_, 44) != 0) fail("unsupported movie screen origin");
        segment.rate = readS16(bytes_, 38);
        // After this default and the check below, the rate is at least 1, which movieHoldTime
        // depends on.
        if (segment.rate == 0) segment.rate = 3;
        if (segment.rate < 0) fail("negative movie rate");
        segment.marker1 = readS16(bytes_, 46);
        segment.marker2 = readS16(bytes_, 48);
        // The first two bytes of an entry are skipped: entry 1 starts at 70 and its red is at 72.
        // The table ends at 2110, where the bed playlist begins.
        for (std::size_t k = 0; k < 256; ++k) {
            const std::size_t entry = 62 + 8 * k;
            segment.palette[k] = {readU16(bytes_, entry + 2), readU16(bytes_, entry + 4), readU16(bytes_, entry + 6)};
        }
        segment.palette[0] = {0, 0, 0};
        segment.palette[255] = {65535, 65535, 65535};

        const std::int32_t frameCount = readS16(bytes_, 24);
        if (frameCount < 1 || frameCount > 4096) fail("invalid movie frame count");
        segment.frames.reserve(static_cast<std::size_t>(frameCount));
        for (std::int32_t j = 0; j < frameCount; ++j)
            segment.frames.push_back(readFrame(segment, movieFramesOffset + movieFrameRecordSize * static_cast<std::size_t>(j)));

        readBed(segment);
        // Unlike picture and sound references, this is used as an absolute container number, not
        // an offset from the current header.
        next = readS16(bytes_, 54);
        if (next < 0) fail("negative next movie segment");
        return segment;
    }

private:
    // The container Y + offset, which must exist with data.
    std::uint32_t relative(std::uint32_t offset) const {
        // Header numbers come from a signed 16-bit field and the offsets passed in are at most
        // 2^31, so the sum fits the 32-bit result.
        const std::uint64_t number = headerNumber_ + offset;
        // Called only for its check; the returned bytes are not needed here.
        containers_.record(static_cast<std::size_t>(number));
        return static_cast<std::uint32_t>(number);
    }

    MovieFrame readFrame(const MovieSegment& segment, std::size_t at) {
        readU16(bytes_, at + movieFrameRecordSize - 2); // the whole record lies inside the header
        MovieFrame frame;
        const std::uint16_t hotspotCount = readU16(bytes_, at);
        if (hotspotCount > 4096) fail("invalid movie hotspot count");
        // An offset from the start of the header. Each readHotspot call moves it forward, since
        // hotspot records differ in length and lie back to back.
        std::size_t hotspotAt = readU32(bytes_, at + 36);
        frame.hotspots.reserve(hotspotCount);
        for (std::uint16_t h = 0; h < hotspotCount; ++h) frame.hotspots.push_back(readHotspot(hotspotAt));

        frame.duration = readU32(bytes_, at + 2);
        frame.transition = readS16(bytes_, at + 6);
        if (!validTransition(frame.transition)) fail("unsupported movie transition effect");
        frame.action = readS16(bytes_, at + 22);
        if (!validAction(frame.action)) fail("unsupported movie frame action");
        frame.argument = readS16(bytes_, at + 24);
        frame.flags = readU16(bytes_, at + 26);
        // Bits 0 to 4 are accepted, including 2 and 8, which have no name in MovieFrameFlag; a
        // value of 32 or more fails.
        if (frame.flags & ~0x1F) fail("unknown movie frame flags");

        const std::int32_t picture = readS16(bytes_, at + 28);
        if (picture < 1) fail("invalid movie picture reference");
        frame.picture = relative(static_cast<std::uint32_t>(picture));
        const ResourceBytes pictureBytes = containers_.record(frame.picture);
        const std::int32_t rows = readU16(pictureBytes, 0);
        const std::int32_t rowWidth = readU16(pictureBytes, 2);
        // Picture rows may be padded up to a multiple of four pixels: a segment 638 wide accepts
        // pictures 638 to 640 wide, while the height must match exactly.
        const std::int32_t roundedWidth = (segment.width + 3) / 4 * 4;
        if (rows != segment.height || rowWidth < segment.width || rowWidth > roundedWidth)
            fail("movie picture dimensions differ from segment");

        const std::int32_t sound = readS32(bytes_, at + 32);
        if (sound != 0) {
            const std::uint64_t count = containers_.slotCount();
            // The sign is ignored: -5 under header 10 means container 15.
            if (magnitude(sound) >= count || headerNumber_ + magnitude(sound) >= count)
                fail("movie sound reference out of range");
            // Only the range is checked here; the player decodes the sound when it is due.
            frame.sound = static_cast<std::uint32_t>(headerNumber_ + magnitude(sound));
        }
        frame.update = readRectangle(bytes_, at + 40);
        if (frame.action == movieChain || frame.action == movieCall) {
            frame.chainTarget = readPascalString(bytes_, at + 48, chainTargetCapacity);
            if (frame.chainTarget.empty()) fail("empty movie chain target");
        }
        return frame;
    }

    // Reads the hotspot record at `at` and moves `at` past it.
    MovieHotspot readHotspot(std::size_t& at) {
        MovieHotspot hotspot;
        hotspot.action = readS16(bytes_, at);
        if (!validAction(hotspot.action)) fail("unsupported movie hotspot action");
        // Indexed by action; entry 0 is never used. The common part is 14 bytes (action 2,
        // rectangle 8, sound 4). A target frame adds 2 and a chain target 32, so a call with both
        // takes 48.
        static constexpr std::size_t lengths[] = {0, 14, 16, 46, 48, 14};
        const std::size_t length = lengths[hotspot.action];
        // Touches the last two bytes so that a cut-off record fails before its fields are read.
        readU16(bytes_, at + length - 2);
        hotspot.rectangle = readRectangle(bytes_, at + 2);
        if (hotspot.rectangle.empty()) fail("empty movie hotspot rectangle");
        const std::int32_t sound = readS32(bytes_, at + 10);
        if (sound != 0) {
            // Tested ahead of `relative` so that a number out of range gets its own message;
            // `relative` then looks the record up, which frame sounds do not do.
            if (headerNumber_ + magnitude(sound) >= containers_.slotCount()) fail("movie hotspot sound out of range");
            hotspot.sound = relative(magnitude(sound));
        }
        if (hotspot.action == movieGoToFrame || hotspot.action == movieCall) hotspot.targetFrame = readS16(bytes_, at + 14);
        if (hotspot.action == movieChain || hotspot.action == movieCall) {
            // A call stores its target frame at 14, which pushes the string to 16.
            hotspot.chainTarget = readPascalString(bytes_, at + (hotspot.action == movieChain ? 14 : 16), chainTargetCapacity);
            if (hotspot.chainTarget.empty()) fail("empty hotspot movie chain target");
        }
        at += length;
        return hotspot;
    }

    // A bank count of 0 means no bed, and the playlist is then not read. Otherwise hasBed is true
    // even if the playlist has no entries.
    void readBed(MovieSegment& segment) {
        const std::int32_t base = readS16(bytes_, 26);
        const std::int32_t count = readS16(bytes_, 28);
        if (base < 0 || count < 0) fail("negative movie sound bank");
        segment.hasBed = count > 0;
        if (!segment.hasBed) return;
        const std::uint16_t length = readU16(bytes_, 52);
        // 64 two-byte entries from 2110 end at 2238, exactly where the loop start is stored.
        if (length > 64) fail("movie bed playlist outside header");
        for (std::size_t k = 0; k < length; ++k) {
            const std::int32_t entry = readS16(bytes_, 2110 + 2 * k);
            if (entry < 1 || entry > count) fail("movie bed entry outside bank");
            // Entries count from 1: with base 10, entry 1 is the container 11 after the header.
            segment.bedPlaylist.push_back(relative(static_cast<std::uint32_t>(base + entry)));
        }
        const std::int32_t loopStart = readS32(bytes_, 2238);
        // A loop start outside the playlist is not an error but becomes 0; with 4 entries, 3 is
        // kept and 4 restarts from the top.
        segment.bedLoopStart = (loopStart >= 0 && loopStart < length) ? static_cast<std::uint64_t>(loopStart) : 0;
    }

    const ResourceContainer& containers_;
    std::uint64_t headerNumber_;
    ResourceBytes bytes_;
};

} // namespace

Movie parseMovie(ResourceContainer containers) {
    Movie movie;
    // Must come before the loop, as each SegmentReader refers to the movie's own container set.
    movie.containers = std::move(containers);
    std::set<std::uint64_t> visited;
    std::uint64_t header = 0;
    while (true) {
        // A header seen before would make the chain endless: 0, 5, 5 fails on the second 5.
        if (!visited.insert(header).second) fail("cyclic movie segment chain");
        std::int32_t next = 0;
        movie.segments.push_back(SegmentReader(movie.containers, header).read(next));
        if (next == 0) break;
        header = static_cast<std::uint64_t>(next);
    }
    return movie;
}

Movie loadMovie(const std::filesystem::path& path) { return parseMovie(openContainer(path)); }

} // namespace vorn
