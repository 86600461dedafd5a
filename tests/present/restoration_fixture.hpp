#pragma once
// Artwork-like 32-bit images for the restoration tests and benchmarks: a scene picture from the
// authoring library shown through a 256-colour palette whose entries carry colour noise, with
// 8 × 8 block steps in the luma (as compressed artwork shows) and an oval figure mask. Walking
// frames of the same scene serve as temporal neighbours. The same seed gives the same image.

#include "tools/authoring/sample_pictures.hpp"

#include <cstdint>
#include <vector>

namespace vorn::testing {

struct ArtworkImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> mask;
};

inline std::uint32_t artworkColour(std::uint8_t index, std::uint32_t flicker) {
    static constexpr std::uint32_t bases[8][3] = {{200, 150, 120}, {90, 120, 200}, {60, 160, 70}, {180, 60, 50},
                                                  {220, 200, 90}, {120, 90, 160}, {140, 140, 140}, {90, 70, 50}};
    const std::uint32_t* base = bases[index / 32];
    const std::uint32_t level = index % 32;
    std::uint32_t noise = (index * 2654435761u) ^ (flicker * 40503u);
    std::uint32_t colour = 0;
    for (int c = 0; c < 3; ++c) {
        const int jitter = static_cast<int>((noise >> (c * 5)) % 13) - 6;
        int v = static_cast<int>(base[c] * (level + 8) / 40) + jitter;
        v = v < 0 ? 0 : (v > 255 ? 255 : v);
        colour = colour << 8 | static_cast<std::uint32_t>(v);
    }
    return colour;
}

// frame: 0 for the current picture, other numbers for walking frames of the same scene
// (each with slightly different colour noise, as flickering artwork has).
inline ArtworkImage makeArtwork(std::int32_t width, std::int32_t height, std::uint64_t seed, int frame = 0) {
    const std::vector<authoring::IndexedFrame> walk = authoring::makeWalkSequence(width, height, seed, frame + 1, false);
    const authoring::IndexedFrame& picture = walk[static_cast<std::size_t>(frame)];
    ArtworkImage image{width, height, {}, {}};
    image.pixels.reserve(picture.pixels.size());
    image.mask.reserve(picture.pixels.size());
    const double cx = width / 2.0, cy = height / 2.0;
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t index = picture.pixels[static_cast<std::size_t>(y) * width + x];
            std::uint32_t colour = artworkColour(index, static_cast<std::uint32_t>(frame) * ((x / 16 + y / 16) % 2));
            const int step = static_cast<int>(((x / 8) * 7 + (y / 8) * 13 + static_cast<int>(seed)) % 7) - 3;
            std::uint32_t stepped = 0;
            for (int c = 2; c >= 0; --c) {
                int v = static_cast<int>((colour >> (c * 8)) & 0xFF) + step;
                v = v < 0 ? 0 : (v > 255 ? 255 : v);
                stepped = stepped << 8 | static_cast<std::uint32_t>(v);
            }
            image.pixels.push_back(0xFF000000u | stepped);
            const double ex = (x - cx) / (cx * 0.9), ey = (y - cy) / (cy * 0.95);
            image.mask.push_back(ex * ex + ey * ey <= 1.0 ? 1 : 0);
        }
    return image;
}

} // namespace vorn::testing
