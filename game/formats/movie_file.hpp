#pragma once
// Movie files (".mov"): a resource container holding a chain of segments. Each segment's
// header container carries the picture size, timing, a palette, up to 4096 frames with
// their transitions, actions and hotspots, and an optional looping sound bed; pictures and
// sounds live in further containers numbered relative to the segment's header.
//
// Segment header: u32 version 1 at 2; s16 frame count (1..4096) at 24; s16 bed base at 26;
// s16 bed count at 28; s16 height (1..480) at 34; s16 width (1..640) at 36; s16 rate at 38
// (0 means 3); s16 screen origin x, y at 42, 44 (both 0); s16 marker frames at 46, 48;
// u16 bed playlist length at 52; s16 next segment at 54; palette at 62 (256 × 4 u16:
// ignored, red, green, blue); bed playlist at 2110; s32 bed loop start at 2238; 80-byte
// frame records from 2242.
//
// loadMovie validates the whole file up front; every failure is a std::runtime_error with
// its fixed message (see movie_file.cpp) and no partial movie survives.

#include "game/formats/resource_container.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn {

struct MovieColour {
    std::uint16_t red = 0, green = 0, blue = 0;
};

struct MovieRectangle {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    bool empty() const { return bottom <= top || right <= left; }
};

enum MovieAction : std::int32_t {
    movieContinue = 1,
    movieGoToFrame = 2,
    movieChain = 3,
    movieCall = 4,
    movieReturn = 5,
};

enum MovieFrameFlag : std::int32_t {
    movieWaitForSound = 1,
    movieEndDespiteHotspots = 4,
    movieRunOn = 16,
};

struct MovieHotspot {
    MovieRectangle rectangle;
    std::int32_t action = 0;
    std::int32_t targetFrame = 0;
    std::uint32_t sound = 0; // container number, 0 = none
    std::string chainTarget;
};

struct MovieFrame {
    std::uint32_t picture = 0;
    std::uint32_t sound = 0; // container number, 0 = none
    std::uint32_t duration = 0;
    std::int32_t transition = 0;
    std::int32_t action = 0;
    std::int32_t argument = 0;
    std::int32_t flags = 0;
    MovieRectangle update;
    std::string chainTarget;
    std::vector<MovieHotspot> hotspots;
};

struct MovieSegment {
    std::uint64_t header = 0;
    std::int32_t width = 0, height = 0, rate = 0;
    std::int32_t marker1 = 0, marker2 = 0;
    std::array<MovieColour, 256> palette{};
    std::vector<MovieFrame> frames;
    std::vector<std::uint32_t> bedPlaylist;
    std::uint64_t bedLoopStart = 0;
    bool hasBed = false;
};

struct Movie {
    ResourceContainer containers;
    std::vector<MovieSegment> segments;
};

// How many ticks a frame stays on screen at least: max(rate, duration), both read as signed
// 32-bit numbers, so a stored duration of 2^31 or more falls back to the rate. Never below 1,
// since a loaded rate is positive.
inline std::int32_t movieHoldTime(const MovieSegment& segment, const MovieFrame& frame) {
    const auto duration = static_cast<std::int32_t>(frame.duration);
    return duration > segment.rate ? duration : segment.rate;
}

inline constexpr std::size_t movieFrameRecordSize = 80;
inline constexpr std::size_t movieFramesOffset = 2242;

Movie loadMovie(const std::filesystem::path& path);
Movie parseMovie(ResourceContainer containers);

} // namespace vorn
