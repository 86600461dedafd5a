#pragma once
// Windows cursor files (.cur): one image in the ICO/CUR container, a device-independent
// bitmap with its AND mask and a hotspot. The resource compiler turns them into the cursor
// resources of an executable.
//
// Layout written: the 6-byte directory (reserved 0, type 2, count 1), one 16-byte entry (width
// and height as bytes, 0 meaning 256; colour count 0; reserved 0; hotspot x and y; data size;
// data offset 22), then the image: a 40-byte BITMAPINFOHEADER whose height counts the colour
// rows and the mask rows, the colour table (1-bit only: black, white), the colour rows and the
// 1-bit AND mask rows, both bottom row first and padded to 4 bytes.

#include <cstdint>
#include <vector>

namespace vorn::authoring {

enum class CursorDepth {
    Colour32,   // 32-bit BGRA with alpha, plus the AND mask for displays that ignore alpha
    Monochrome, // 1-bit black and white; transparent where the AND mask is set
};

struct CursorImage {
    std::int32_t width = 32;           // 1 to 256
    std::int32_t height = 32;          // 1 to 256
    std::vector<std::uint32_t> pixels; // 0xAARRGGBB, top row first; alpha below 128 is transparent
    std::int32_t hotspotX = 0;         // inside the image
    std::int32_t hotspotY = 0;
};

// The bytes of a .cur file. A monochrome pixel is white when its luminance is at least half,
// else black. std::invalid_argument for a size outside 1 to 256, a pixel count that is not
// width × height, or a hotspot outside the image.
std::vector<std::uint8_t> writeCursorFile(const CursorImage& image, CursorDepth depth);

} // namespace vorn::authoring
