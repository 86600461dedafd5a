/*
 * Builds each segment header as a flat byte image with fixed offsets: general fields, palette, bed
 * playlist, then 80-byte frame records, with the variable-length hotspot records behind them. Gaps
 * are made by resizing the buffer to the next fixed offset, so the fields must be written in this
 * order. The movie writer then strings headers and attachments into one numbered container list
 * and links the segments by number.
 */
#include "tools/authoring/movie_writer.hpp"

#include "tools/authoring/byte_writer.hpp"
#include "tools/authoring/container_writer.hpp"

namespace vorn::authoring {

namespace {

constexpr std::size_t framesOffset = 2242;
constexpr std::size_t frameRecordSize = 80;

void putRectangle(std::vector<std::uint8_t>& out, const MovieRectangleDesign& r) {
    putS16(out, r.top);
    putS16(out, r.left);
    putS16(out, r.bottom);
    putS16(out, r.right);
}

// Overwrites in place or extends the buffer with zeros up to the end of the bytes; it does not
// shrink it.
void putAt(std::vector<std::uint8_t>& out, std::size_t offset, const std::vector<std::uint8_t>& bytes) {
    if (out.size() < offset + bytes.size()) out.resize(offset + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), out.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The length depends on the action: 14 bytes in common, then a target frame for 2, a chain target
// for 3, or both for 4, frame first. No length is stored, so a reader needs the action to find the
// next record.
std::vector<std::uint8_t> hotspotRecord(const MovieHotspotDesign& hotspot) {
    std::vector<std::uint8_t> out;
    putS16(out, hotspot.action);
    putRectangle(out, hotspot.rectangle);
    putU32(out, static_cast<std::uint32_t>(hotspot.sound));
    if (hotspot.action == 2) putS16(out, hotspot.targetFrame);
    if (hotspot.action == 3) putPascalString(out, hotspot.chainTarget, 31);
    if (hotspot.action == 4) {
        putS16(out, hotspot.targetFrame);
        putPascalString(out, hotspot.chainTarget, 31);
    }
    return out;
}

} // namespace

std::vector<std::uint8_t> writeMovieSegmentHeader(const MovieSegmentDesign& s, std::int16_t nextSegment) {
    std::vector<std::uint8_t> out;
    putU16(out, 0);
    putU32(out, s.version);
    out.resize(24, 0);
    // An override changes only the stored number; the records of all frames are still written.
    putS16(out, s.frameCount.value_or(static_cast<std::int16_t>(s.frames.size())));
    putS16(out, s.bedBase);
    putS16(out, s.bedCount);
    out.resize(34, 0);
    putS16(out, s.height);
    putS16(out, s.width);
    putS16(out, s.rate);
    putU16(out, 0);
    putS16(out, s.originX);
    putS16(out, s.originY);
    putS16(out, s.marker1);
    putS16(out, s.marker2);
    putU16(out, 0);
    putU16(out, s.bedPlaylistLength.value_or(static_cast<std::uint16_t>(s.bedPlaylist.size())));
    putS16(out, s.nextSegment.value_or(nextSegment));
    out.resize(62, 0);
    for (const auto& colour : s.palette) {
        putU16(out, 0);
        for (std::uint16_t channel : colour) putU16(out, channel);
    }
    for (std::int16_t entry : s.bedPlaylist) putS16(out, entry);
    // The playlist starts at 62 + 256 × 8 = 2110, which leaves 128 bytes, or 64 entries. This
    // resize pads a shorter list and cuts a longer one.
    out.resize(2238, 0);
    // These four bytes end at 2242, where the frame records begin.
    putU32(out, static_cast<std::uint32_t>(s.bedLoopStart));

    // Runs forward as hotspots are placed. With two frames it starts at 2242 + 160 = 2402.
    std::size_t hotspotsAt = framesOffset + frameRecordSize * s.frames.size();
    out.resize(hotspotsAt, 0);
    for (std::size_t j = 0; j < s.frames.size(); ++j) {
        const MovieFrameDesign& f = s.frames[j];
        std::vector<std::uint8_t> hotspots;
        for (const MovieHotspotDesign& hotspot : f.hotspots) {
            const auto record = hotspotRecord(hotspot);
            hotspots.insert(hotspots.end(), record.begin(), record.end());
        }
        std::vector<std::uint8_t> record;
        putU16(record, f.hotspotCount.value_or(static_cast<std::uint16_t>(f.hotspots.size())));
        putU32(record, f.duration);
        putS16(record, f.transition);
        record.resize(22, 0);
        putS16(record, f.action);
        putS16(record, f.argument);
        putU16(record, f.flags);
        putS16(record, f.picture);
        putU16(record, 0);
        putU32(record, static_cast<std::uint32_t>(f.sound));
        // A frame without hotspots still stores the current position, the same one the next frame
        // gets.
        putU32(record, f.hotspotOffset.value_or(static_cast<std::uint32_t>(hotspotsAt)));
        putRectangle(record, f.update);
        // The fields before this take 48 bytes, leaving 32 of the record's 80 for the string.
        putPascalString(record, f.chainTarget, 31);
        putAt(out, framesOffset + frameRecordSize * j, record);
        putAt(out, hotspotsAt, hotspots);
        // Advances only after this frame's offset and hotspots are written, so the next frame's
        // follow directly.
        hotspotsAt += hotspots.size();
    }
    return out;
}

std::vector<std::uint8_t> writeMovie(const std::vector<MovieSegmentDesign>& segments) {
    std::vector<std::vector<std::uint8_t>> containers;
    std::size_t header = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // Skips this header and its attachments. If the first segment has three attachments, they
        // are containers 1 to 3 and the next header is 4, which becomes the first segment's link.
        const std::size_t next = header + 1 + segments[i].attachments.size();
        const auto link = static_cast<std::int16_t>(i + 1 < segments.size() ? next : 0);
        containers.push_back(writeMovieSegmentHeader(segments[i], link));
        containers.insert(containers.end(), segments[i].attachments.begin(), segments[i].attachments.end());
        header = next;
    }
    std::vector<ContainerSlot> slots;
    // Numbers follow list order, which is what the links computed above rely on.
    for (std::size_t i = 0; i < containers.size(); ++i)
        slots.push_back({static_cast<std::uint32_t>(i), false, std::move(containers[i]), std::nullopt});
    return writeContainer(slots);
}

// Uses the same order, height before width, as the start of a record from writeFrameRecord.
std::vector<std::uint8_t> moviePictureStub(std::uint16_t rows, std::uint16_t rowWidth) {
    std::vector<std::uint8_t> out;
    putU16(out, rows);
    putU16(out, rowWidth);
    return out;
}

} // namespace vorn::authoring
