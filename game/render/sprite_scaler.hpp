#pragma once
// Sprite scaling: draws a Sprite stretched to any size with integer stepping only.
//
// Usage: fill a ScaleTarget with the clip rectangle and the pixel callables, then call
// drawScaledSprite. Rows and columns are distributed Bresenham-style; every source row is
// handled as runs of opaque pixels, and when a sprite is magnified to more than twice its
// height the ends of those runs are joined across source rows into sloping edges, so that
// the outlines of close-up figures come out as diagonals instead of staircases.
//
// The stepping reproduces the game's own scaler bit for bit, quirks included: at stored size
// the column maps shift a sprite's columns (a solid 3 × 1 sprite draws source columns 0, 0,
// 1), and a 1 × 1 sprite widened in a row that is not magnified covers a single pixel.
//
// Limits against hostile data: source width at most `maxScaledSourceWidth`, source height
// at most 4096, destination sides at most `maxScaledSide`, else "invalid sprite scaler
// dimensions"; at most 16 × width sloping edges alive at once, else "sprite edge capacity
// exceeded". Pixels already written stay written when either is raised.

#include "game/formats/sprite.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn {

inline constexpr std::int32_t maxScaledSourceWidth = 512;
inline constexpr std::int32_t maxScaledSourceHeight = 4096;
inline constexpr std::int32_t maxScaledSide = 16384;

struct ScaleTarget {
    std::int32_t clipTop = 0;
    std::int32_t clipLeft = 0;
    std::int32_t clipBottom = 0; // exclusive
    std::int32_t clipRight = 0;  // exclusive
    // Whether the destination pixel may be covered; absent: every pixel may.
    std::function<bool(std::int32_t x, std::int32_t y)> accept;
    // Required: stores one palette index.
    std::function<void(std::int32_t x, std::int32_t y, std::uint8_t value)> write;
    // Optional, called after write for the same pixel with row × width + column of the source.
    std::function<void(std::int32_t x, std::int32_t y, std::int32_t sourceIndex)> writeRestored;
};

// Draws `sprite` scaled to width × height so that its origin lands on (x, y); `mirror`
// flips it horizontally (the origin is then measured from the right edge).
void drawScaledSprite(const Sprite& sprite, std::int32_t x, std::int32_t y, std::int32_t width,
                      std::int32_t height, bool mirror, const ScaleTarget& target);

// The two column tables of a scaling from `sourceWidth` to `destinationWidth` columns:
// `first` (sourceWidth + 1 entries) the first destination column of each source column,
// `source` (destinationWidth + 1 entries) the source column of each destination column.
struct ColumnMaps {
    std::vector<std::int32_t> first;
    std::vector<std::int32_t> source;
};
ColumnMaps buildColumnMaps(std::int32_t sourceWidth, std::int32_t destinationWidth);

} // namespace vorn
