#include "game/formats/palette_table.hpp"

namespace vorn {

void readPaletteInto(Palette& palette, ResourceBytes bytes, std::size_t offset) {
    const ResourceBytes table = bytes.slice(offset, 256 * 8);
    // Read as two little-endian words per entry, the channels being the top byte of the
    // first (red) and the second and top bytes of the second (green, blue): in this form
    // the compiler converts four entries at a time.
    for (std::size_t k = 0; k < 256; ++k) {
        const std::uint32_t first = loadU32(table.data + 8 * k);
        const std::uint32_t second = loadU32(table.data + 8 * k + 4);
        palette[k] = ((first >> 8) & 0xFF0000u) | (second & 0xFF00u) | (second >> 24);
    }
    palette[0] = 0x000000;
    palette[255] = 0xFFFFFF;
}

Palette readPalette(ResourceBytes bytes, std::size_t offset) {
    Palette palette;
    readPaletteInto(palette, bytes, offset);
    return palette;
}

} // namespace vorn
