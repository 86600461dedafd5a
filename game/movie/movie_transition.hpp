#pragma once
// Frame transitions: how a frame's picture reaches the movie canvas over its hold time.
//
// Transitions 0 to 12 are drawn in steps, one per tick since the frame started: columns and
// frames closing in or opening out, a growing box, slides, wipes and blinds, each copying
// rectangles of the picture onto the canvas. Once the hold time has passed (and at once for
// 16 cut, 17 fade to black, 18 fade from black) the whole update rectangle is copied. Stored
// movies were made against exactly these rectangles, including steps that reach outside the
// update rectangle before the final copy, so they are kept as they are.
//
// A late clock draws every missed step in order. Steps whose rectangles repeat the previous
// step's are skipped, and once every moving edge has left the 16-bit coordinate range all
// further steps are identical, so a clock that jumps far ahead costs no more than a few
// thousand copies.

#include "game/formats/frame_buffer.hpp"
#include "game/formats/movie_file.hpp"

#include <cstdint>
#include <vector>

namespace vorn {

// The movie screen in palette indices, width × height, row-major.
struct MovieCanvas {
    std::uint8_t* pixels = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// Draws the steps from `step` up to `elapsed` ticks of the frame's transition (or the final
// whole-rectangle copy) from `picture` onto `canvas`, and returns the step count to keep.
// A picture smaller than the canvas (one that failed to decode) draws nothing.
std::uint64_t drawMovieTransition(const FrameBuffer& picture, MovieCanvas canvas, const MovieFrame& frame,
                                  std::int32_t holdTime, std::uint64_t elapsed, std::uint64_t step);

} // namespace vorn
