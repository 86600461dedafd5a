/*
 * Packs a stored colour table into 256 words, one per eight-byte entry.
 */
#include "game/formats/palette_table.hpp"

namespace vorn {

Palette readPalette(ResourceBytes bytes, std::size_t offset) {
    const ResourceBytes table = bytes.slice(offset, 256 * 8);
    Palette palette{};
    for (std::size_t k = 0; k < 256; ++k) {
        const std::uint8_t* entry = table.data + 8 * k;
        // Bytes 3, 5 and 7 holding 0x12, 0x34 and 0x56 give 0x123456.
        palette[k] = (static_cast<std::uint32_t>(entry[3]) << 16) |
                     (static_cast<std::uint32_t>(entry[5]) << 8) | entry[7];
    }
    palette[0] = 0x000000;
    palette[255] = 0xFFFFFF;
    return palette;
}

} // namespace vorn
