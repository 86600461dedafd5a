#pragma once
// A decoded full-screen picture: palette indices with an optional depth plane.
//
// One FrameBuffer serves a whole sequence (a walking step, a movie): each frame is decoded
// over the previous one, and several row and run kinds keep or copy earlier contents. The
// buffers only grow, so bytes past width × height survive a smaller frame and can still be
// read by rows that reference "rows ahead"; growing appends zeros.

#include <cstdint>
#include <vector>

namespace vorn {

inline constexpr std::int32_t maxFrameSide = 4096;

struct FrameBuffer {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> pixels; // at least width × height, row-major
    std::vector<std::uint8_t> depth;  // at least width × height, row-major
    bool hasDepth = false;            // the last decoded frame carried a depth map

    // Back to the default-constructed state, keeping the allocations for the next sequence.
    void clear() {
        width = 0;
        height = 0;
        pixels.clear();
        depth.clear();
        hasDepth = false;
    }
};

} // namespace vorn
