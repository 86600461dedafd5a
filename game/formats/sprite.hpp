#pragma once
// Sprite records: actor, prop and puppet images as run-length coded rows of palette indices.
//
// Record: i16 height H, i16 width W, i16 origin y, i16 origin x, then H rows. A row is a u16
// byte count C and C bytes of runs that cover exactly W pixels. A run is one control byte K:
// count = K >> 2 (1 to 63), kind = K & 3: 0 copy the same columns of the row above (value
// and opacity), 1 skip (transparent), 2 repeat the following value byte, 3 the following
// count bytes literally.
//
// Limits that guard against hostile data: W and H are 1 to `maxSpriteSide`; every run is
// checked against its row and the row against the record before a byte is written.
// Failures are std::runtime_error with: "byte range outside resource", "invalid sprite
// dimensions", "truncated sprite row", "invalid sprite run", "truncated literal",
// "truncated repeat", "sprite copy before first row", "sprite row width mismatch",
// "sprite trailing bytes".

#include "game/formats/resource_bytes.hpp"

#include <cstdint>
#include <vector>

namespace vorn {

inline constexpr std::int32_t maxSpriteSide = 4096;

struct Sprite {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::vector<std::uint8_t> pixels; // width × height palette indices, 0 where transparent
    std::vector<std::uint8_t> mask;   // width × height, 1 opaque, 0 transparent

    // Whether (px, py) lands on an opaque pixel when the sprite is drawn stretched to
    // drawnWidth × drawnHeight with its top-left corner at (left, top). The column is taken
    // one to the left of the drawing mapping (held at 0), as the game's hit test does.
    bool opaqueAt(std::int32_t left, std::int32_t top, std::int32_t drawnWidth,
                  std::int32_t drawnHeight, std::int32_t px, std::int32_t py) const;
};

Sprite decodeSprite(ResourceBytes bytes);

} // namespace vorn
