#pragma once
// Colour arithmetic shared by the restoration stages. Every operation is written out in the
// order it must be evaluated in 32-bit float, so results match bit for bit on every build.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vorn::restoration {

inline float smoothstep(float t) { return t * t * (3.0f - 2.0f * t); }
// Written as a maximum then a minimum (the same result for every float, not-a-number and signed
// zeros included, given lo < hi): both comparisons always run, so loops need no branch for them.
inline float clamp01(float v) { return std::min(std::max(v, 0.0f), 1.0f); }
inline float clampTo(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
// smoothstep of clamp01((v - from) / span), the ramp used throughout.
inline float ramp(float v, float from, float span) { return smoothstep(clamp01((v - from) / span)); }

struct Ycc {
    float y;
    float cb;
    float cr;
};

inline Ycc toYcc(std::uint32_t pixel) {
    const float r = static_cast<float>((pixel >> 16) & 0xFFu);
    const float g = static_cast<float>((pixel >> 8) & 0xFFu);
    const float b = static_cast<float>(pixel & 0xFFu);
    const float y = 0.299f * r + 0.587f * g + 0.114f * b;
    return {y, (b - y) * 0.564f, (r - y) * 0.713f};
}

// Nearest integer (halves away from zero), limited to 0 … 255; not-a-number gives 0.
// Inside the range v + 0.5 is exact or rounds without crossing an integer, so truncating it
// gives the same channel as rounding would, for every float, without a library call.
inline std::uint32_t toChannel(float v) {
    if (!(v >= 0.5f)) return 0;
    if (v >= 254.5f) return 255;
    return static_cast<std::uint32_t>(v + 0.5f);
}

// Back from luma and colour differences; the top byte comes from `topFrom`.
inline std::uint32_t fromYcc(float y, float cb, float cr, std::uint32_t topFrom) {
    const float r = y + cr / 0.713f;
    const float b = y + cb / 0.564f;
    const float g = (y - 0.299f * r - 0.114f * b) / 0.587f;
    return (topFrom & 0xFF000000u) | (toChannel(r) << 16) | (toChannel(g) << 8) | toChannel(b);
}

// An image as three planes of luma and colour differences, with its opacity (1 or 0 per pixel).
struct YccImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> y;
    std::vector<float> cb;
    std::vector<float> cr;
    std::vector<std::uint8_t> opaque;
    // Optional, from markSolid(): per pixel whether its 3 × 3 neighbourhood is all opaque.
    // Block matching asks that of the same pixels many times over.
    std::vector<std::uint8_t> solid;

    bool inside(std::int32_t x, std::int32_t y0) const { return x >= 0 && y0 >= 0 && x < width && y0 < height; }
    std::size_t at(std::int32_t x, std::int32_t y0) const {
        return static_cast<std::size_t>(y0) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
    }
    // The 3 × 3 neighbourhood of (x, y) lies inside and every pixel of it is opaque.
    bool solidAround(std::int32_t x, std::int32_t y0) const {
        if (x < 1 || y0 < 1 || x + 1 >= width || y0 + 1 >= height) return false;
        if (!solid.empty()) return solid[at(x, y0)] != 0;
        return opaqueAround(x, y0);
    }
    bool opaqueAround(std::int32_t x, std::int32_t y0) const;
};

// Work planes are kept per thread between restorations, except after a picture of more pixels
// than this: planes that large are not worth keeping for the sprites that follow.
inline constexpr std::size_t keptPlanePixels = 512 * 512;

// Fills image.solid, so that solidAround() looks each answer up instead of testing nine pixels.
void markSolid(YccImage& image);

// Per pixel x = 1 … width − 2 of the row starting at `first` (rows 1 … height − 2): whether
// its 3 × 3 neighbourhood is opaque.
void markSolidRow(const std::uint8_t* opaque, std::size_t first, std::int32_t width, std::uint8_t* solid);

YccImage convertImage(std::int32_t width, std::int32_t height, std::span<const std::uint32_t> pixels,
                      std::span<const std::uint8_t> mask);
// The same into `image`, reusing its planes.
void convertImage(std::int32_t width, std::int32_t height, std::span<const std::uint32_t> pixels,
                  std::span<const std::uint8_t> mask, YccImage& image);

} // namespace vorn::restoration
