#pragma once
// The 256-colour palettes stored in context headers and set headers.
//
// Each entry is 8 bytes: two bytes not interpreted, then 16-bit red, green and blue whose
// high bytes (entry bytes 3, 5, 7) are the 8-bit channels. Colour 0 always reads as black
// and colour 255 as white, whatever the file holds.

#include "game/formats/resource_bytes.hpp"

#include <array>
#include <cstdint>

namespace vorn {

using Palette = std::array<std::uint32_t, 256>; // 0x00RRGGBB

Palette readPalette(ResourceBytes bytes, std::size_t offset);
// The same, written straight into a palette that lives elsewhere (a context's own), which
// spares a 1 KB copy per open.
void readPaletteInto(Palette& palette, ResourceBytes bytes, std::size_t offset);

} // namespace vorn
