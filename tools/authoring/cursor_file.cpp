/*
 * Encodes one ARGB image as a complete cursor file with a single picture. The input is checked
 * first, then all sizes are worked out, because the directory and bitmap header state them ahead
 * of the pixel data. The colour rows follow, then a 1-bit mask, both from the bottom row up. The
 * depth decides between 32-bit pixels and a two-colour bitmap with its table; the mask is built
 * the same way for both.
 */
#include "tools/authoring/cursor_file.hpp"

#include "tools/authoring/byte_writer.hpp"

#include <cstddef>
#include <stdexcept>

namespace vorn::authoring {
namespace {

// The file header and one directory entry; the sum, 22, is also the offset at which the bitmap
// header starts.
constexpr std::uint32_t directoryBytes = 6 + 16;
constexpr std::uint32_t bitmapHeaderBytes = 40;

// Rows are rounded up to whole 32-bit words: at 1 bit per pixel, width 32 takes 4 bytes and width
// 33 takes 8.
std::size_t paddedRowBytes(std::int32_t width, unsigned bitsPerPixel) {
    return (static_cast<std::size_t>(width) * bitsPerPixel + 31) / 32 * 4;
}

bool transparent(std::uint32_t pixel) { return (pixel >> 24) < 128; }

// The weights add up to 1000, so the limit is mid-grey without any division. Pure green gives
// 149685 and counts as white; pure red gives 76245 and counts as black.
bool whiteEnough(std::uint32_t pixel) {
    const std::uint32_t red = (pixel >> 16) & 0xFF;
    const std::uint32_t green = (pixel >> 8) & 0xFF;
    const std::uint32_t blue = pixel & 0xFF;
    return red * 299 + green * 587 + blue * 114 >= 128 * 1000;
}

// One row of 1-bit values, most significant bit first, padded with zero bytes.
void putBitRow(std::vector<std::uint8_t>& out, std::size_t rowBytes, std::int32_t width,
               auto bitAt) {
    // The row is appended as zeros, so only set bits need writing. Pixel 10 sets 0x20 in the
    // second byte.
    const std::size_t start = out.size();
    out.resize(start + rowBytes, 0);
    for (std::int32_t x = 0; x < width; ++x) {
        if (bitAt(x)) out[start + static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    }
}

} // namespace

std::vector<std::uint8_t> writeCursorFile(const CursorImage& image, CursorDepth depth) {
    if (image.width < 1 || image.width > 256 || image.height < 1 || image.height > 256) {
        throw std::invalid_argument("cursor size must be 1 to 256 pixels");
    }
    const std::size_t pixelCount = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height);
    // pixelAt indexes without a bounds check and relies on this.
    if (image.pixels.size() != pixelCount) throw std::invalid_argument("cursor pixel count does not match its size");
    if (image.hotspotX < 0 || image.hotspotX >= image.width || image.hotspotY < 0 || image.hotspotY >= image.height) {
        throw std::invalid_argument("cursor hotspot outside the image");
    }

    const unsigned bitsPerPixel = depth == CursorDepth::Colour32 ? 32 : 1;
    const std::size_t colourTableBytes = depth == CursorDepth::Monochrome ? 8 : 0;
    const std::size_t colourRowBytes = paddedRowBytes(image.width, bitsPerPixel);
    const std::size_t maskRowBytes = paddedRowBytes(image.width, 1);
    const std::size_t rows = static_cast<std::size_t>(image.height);
    const std::size_t bitsBytes = (colourRowBytes + maskRowBytes) * rows;
    // A 32 × 32 image in 32-bit colour has rows of 128 + 4 bytes, so 4224 bytes of bits and 4264
    // with the header.
    const std::size_t imageBytes = bitmapHeaderBytes + colourTableBytes + bitsBytes;
    auto pixelAt = [&](std::int32_t x, std::size_t row) {
        return image.pixels[row * static_cast<std::size_t>(image.width) + static_cast<std::size_t>(x)];
    };

    std::vector<std::uint8_t> out;
    out.reserve(directoryBytes + imageBytes);
    putU16(out, 0); // reserved
    putU16(out, 2); // cursor
    putU16(out, 1); // one image
    putU8(out, static_cast<unsigned>(image.width) & 0xFF); // 256 is written as 0
    putU8(out, static_cast<unsigned>(image.height) & 0xFF);
    putU8(out, 0); // colour count: not a palette image, or a full one
    putU8(out, 0); // reserved
    putU16(out, static_cast<unsigned>(image.hotspotX));
    putU16(out, static_cast<unsigned>(image.hotspotY));
    putU32(out, static_cast<std::uint32_t>(imageBytes));
    putU32(out, directoryBytes);

    putU32(out, bitmapHeaderBytes);
    putU32(out, static_cast<std::uint32_t>(image.width));
    putU32(out, static_cast<std::uint32_t>(2 * image.height)); // colour rows and mask rows
    putU16(out, 1);                                            // planes
    putU16(out, bitsPerPixel);
    putU32(out, 0); // uncompressed
    putU32(out, static_cast<std::uint32_t>(bitsBytes));
    putU32(out, 0); // no preferred resolution
    putU32(out, 0);
    putU32(out, 0); // colours used: all the depth allows
    putU32(out, 0);
    if (depth == CursorDepth::Monochrome) {
        putU32(out, 0x00000000); // index 0 black
        putU32(out, 0x00FFFFFF); // index 1 white
    }

    // The test comes before the decrement, so the unsigned index reaches row 0 and stops without
    // wrapping.
    for (std::size_t row = rows; row-- > 0;) {
        if (depth == CursorDepth::Colour32) {
            for (std::int32_t x = 0; x < image.width; ++x) {
                // B, G, R, A in memory. Nothing at all where the pixel is fully clear, so a display
                // that ignores alpha and draws with the mask leaves the screen untouched there.
                const std::uint32_t pixel = pixelAt(x, row);
                // Pixels with alpha 1 to 127 keep their colour and alpha here, although the mask
                // marks them as transparent.
                putU32(out, (pixel >> 24) == 0 ? 0 : pixel);
            }
        } else {
            putBitRow(out, colourRowBytes, image.width, [&](std::int32_t x) {
                const std::uint32_t pixel = pixelAt(x, row);
                // A clear pixel must give 0: a set colour bit under a set mask bit would invert
                // the screen.
                return !transparent(pixel) && whiteEnough(pixel);
            });
        }
    }
    // A set mask bit lets the screen show through. The row order must match the colour rows, or
    // the mask would be upside down.
    for (std::size_t row = rows; row-- > 0;) {
        putBitRow(out, maskRowBytes, image.width, [&](std::int32_t x) { return transparent(pixelAt(x, row)); });
    }
    return out;
}

} // namespace vorn::authoring
