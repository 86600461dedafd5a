#pragma once
// Writes movie files: a chain of segments, each a header container followed by the
// containers it refers to (pictures, sounds, bed sounds), numbered from 1 after the header.
//
// The writer lays the segments out one after another, fills in each segment's link to the
// next, places every frame's hotspot records after the frame records and points the frames
// at them. Every stored field can be overridden to build broken files for error tests.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::authoring {

struct MovieRectangleDesign {
    std::int16_t top = 0, left = 0, bottom = 0, right = 0;
};

struct MovieHotspotDesign {
    std::int16_t action = 1;
    MovieRectangleDesign rectangle{0, 0, 10, 10};
    std::int32_t sound = 0;       // relative to the segment header; 0 = none
    std::int16_t targetFrame = 0; // actions 2 and 4
    std::string chainTarget;      // actions 3 and 4
};

struct MovieFrameDesign {
    std::int16_t picture = 1; // relative container number
    std::int32_t sound = 0;
    std::uint32_t duration = 0;
    std::int16_t transition = 16;
    std::int16_t action = 1;
    std::int16_t argument = 0;
    std::uint16_t flags = 0;
    MovieRectangleDesign update;
    std::string chainTarget;
    std::vector<MovieHotspotDesign> hotspots;
    std::optional<std::uint16_t> hotspotCount;  // stored count; by default the list's size
    std::optional<std::uint32_t> hotspotOffset; // stored offset; by default where the writer puts them
};

struct MovieSegmentDesign {
    std::int16_t width = 16, height = 8, rate = 0;
    std::int16_t marker1 = -1, marker2 = -1;
    std::array<std::array<std::uint16_t, 3>, 256> palette{}; // red, green, blue
    std::vector<MovieFrameDesign> frames;
    std::int16_t bedBase = 0, bedCount = 0;
    std::vector<std::int16_t> bedPlaylist;
    std::int32_t bedLoopStart = 0;
    // Containers 1, 2, ... after the header: pictures (frame-stream records) and sounds.
    std::vector<std::vector<std::uint8_t>> attachments;

    std::uint32_t version = 1;
    std::int16_t originX = 0, originY = 0;
    std::optional<std::int16_t> frameCount;       // by default frames.size()
    std::optional<std::uint16_t> bedPlaylistLength; // by default bedPlaylist.size()
    std::optional<std::int16_t> nextSegment;      // by default the following segment, 0 for the last
};

// The header container of one segment (hotspot records follow the frame records).
std::vector<std::uint8_t> writeMovieSegmentHeader(const MovieSegmentDesign& segment, std::int16_t nextSegment);

std::vector<std::uint8_t> writeMovie(const std::vector<MovieSegmentDesign>& segments);

// The smallest picture header a movie check looks at: rows, then row width. Enough for
// movies whose pictures are never decoded; real pictures come from the frame-stream writer.
std::vector<std::uint8_t> moviePictureStub(std::uint16_t rows, std::uint16_t rowWidth);

} // namespace vorn::authoring
