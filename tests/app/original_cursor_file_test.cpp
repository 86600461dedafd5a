// The authoring library's cursor files, checked byte by byte against the .cur layout that the
// resource compiler and Windows read.

#include "tools/authoring/cursor_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace vorn::authoring {
namespace {

constexpr std::uint32_t red = 0xFFFF0000;
constexpr std::uint32_t white = 0xFFFFFFFF;
constexpr std::uint32_t black = 0xFF000000;
constexpr std::uint32_t darkGrey = 0xFF404040;
constexpr std::uint32_t lightGrey = 0xFFC0C0C0;
constexpr std::uint32_t clearBlue = 0x000000FF;  // fully transparent, but with colour bits
constexpr std::uint32_t faintGreen = 0x7F00FF00; // below half alpha: transparent in the mask

std::uint32_t u16At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return bytes.at(offset) | (bytes.at(offset + 1) << 8);
}

std::uint32_t u32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return u16At(bytes, offset) | (u16At(bytes, offset + 2) << 16);
}

std::vector<std::uint8_t> bytesAt(const std::vector<std::uint8_t>& bytes, std::size_t offset, std::size_t count) {
    if (offset + count > bytes.size()) throw std::out_of_range("past the end of the cursor file");
    const auto start = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    return {start, start + static_cast<std::ptrdiff_t>(count)};
}

CursorImage blankImage(std::int32_t width, std::int32_t height) {
    CursorImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<std::size_t>(width * height), 0);
    return image;
}

TEST(OriginalCursorFile, ColourCursorHeaderAndBottomUpRows) {
    CursorImage image = blankImage(32, 32);
    image.pixels[0] = red;             // top left
    image.pixels[31] = clearBlue;      // top right
    image.pixels[30] = faintGreen;     // beside it
    image.pixels[31 * 32] = white;     // bottom left
    image.hotspotX = 5;
    image.hotspotY = 12;
    const std::vector<std::uint8_t> file = writeCursorFile(image, CursorDepth::Colour32);

    const std::uint32_t colourBytes = 32 * 32 * 4;
    const std::uint32_t maskBytes = 32 * 4;
    const std::uint32_t imageBytes = 40 + colourBytes + maskBytes;
    ASSERT_EQ(file.size(), 22 + imageBytes);
    // Directory: reserved, type 2 (cursor), one image.
    EXPECT_EQ(u16At(file, 0), 0u);
    EXPECT_EQ(u16At(file, 2), 2u);
    EXPECT_EQ(u16At(file, 4), 1u);
    // Entry: width, height, colour count, reserved, hotspot, data size and offset.
    EXPECT_EQ(file[6], 32);
    EXPECT_EQ(file[7], 32);
    EXPECT_EQ(file[8], 0);
    EXPECT_EQ(file[9], 0);
    EXPECT_EQ(u16At(file, 10), 5u);
    EXPECT_EQ(u16At(file, 12), 12u);
    EXPECT_EQ(u32At(file, 14), imageBytes);
    EXPECT_EQ(u32At(file, 18), 22u);
    // Bitmap header: its size, width, twice the height (colour and mask), one plane, 32 bits,
    // uncompressed, the size of the bits.
    EXPECT_EQ(u32At(file, 22), 40u);
    EXPECT_EQ(u32At(file, 26), 32u);
    EXPECT_EQ(u32At(file, 30), 64u);
    EXPECT_EQ(u16At(file, 34), 1u);
    EXPECT_EQ(u16At(file, 36), 32u);
    EXPECT_EQ(u32At(file, 38), 0u);
    EXPECT_EQ(u32At(file, 42), colourBytes + maskBytes);

    // Colour rows bottom first, each pixel B, G, R, A.
    const std::size_t colour = 62;
    const std::size_t topRow = colour + 31 * 128;
    EXPECT_EQ(bytesAt(file, topRow, 4), (std::vector<std::uint8_t>{0x00, 0x00, 0xFF, 0xFF}));
    EXPECT_EQ(u32At(file, colour), white);
    EXPECT_EQ(u32At(file, topRow + 31 * 4), 0u) << "a fully clear pixel keeps no colour";
    EXPECT_EQ(u32At(file, topRow + 30 * 4), faintGreen) << "a faint pixel keeps its colour and alpha";
    // Mask rows bottom first, most significant bit first: set where transparent.
    const std::size_t mask = colour + colourBytes;
    const std::size_t topMask = mask + 31 * 4;
    EXPECT_EQ(file[topMask], 0x7F);     // the red pixel is opaque
    EXPECT_EQ(file[topMask + 3], 0xFF); // the clear and the faint pixel are transparent
    EXPECT_EQ(file[mask], 0x7F);        // the white pixel is opaque
    EXPECT_EQ(file[mask + 4], 0xFF);    // the next row up is all transparent
}

TEST(OriginalCursorFile, MonochromeCursorPadsNarrowRows) {
    CursorImage image = blankImage(20, 3);
    // Top row: white, black, transparent, light and dark grey; the bottom row all white.
    image.pixels[0] = white;
    image.pixels[1] = black;
    image.pixels[3] = lightGrey;
    image.pixels[4] = darkGrey;
    for (std::size_t x = 0; x < 20; ++x) image.pixels[40 + x] = white;
    image.hotspotX = 19;
    image.hotspotY = 2;
    const std::vector<std::uint8_t> file = writeCursorFile(image, CursorDepth::Monochrome);

    const std::uint32_t imageBytes = 40 + 8 + 3 * 4 + 3 * 4; // header, two colours, rows of 4 bytes
    ASSERT_EQ(file.size(), 22 + imageBytes);
    EXPECT_EQ(file[6], 20);
    EXPECT_EQ(file[7], 3);
    EXPECT_EQ(u16At(file, 10), 19u);
    EXPECT_EQ(u16At(file, 12), 2u);
    EXPECT_EQ(u32At(file, 14), imageBytes);
    EXPECT_EQ(u32At(file, 26), 20u);
    EXPECT_EQ(u32At(file, 30), 6u);
    EXPECT_EQ(u16At(file, 36), 1u);
    EXPECT_EQ(u32At(file, 42), 24u);
    EXPECT_EQ(u32At(file, 62), 0x000000u);   // index 0 black
    EXPECT_EQ(u32At(file, 66), 0xFFFFFFu);   // index 1 white

    const std::size_t colour = 70;
    EXPECT_EQ(bytesAt(file, colour, 4),
              (std::vector<std::uint8_t>{0xFF, 0xFF, 0xF0, 0x00})) << "bottom row: 20 white bits, then padding";
    EXPECT_EQ(bytesAt(file, colour + 8, 4),
              (std::vector<std::uint8_t>{0x90, 0x00, 0x00, 0x00})) << "top row: white, black, clear, light, dark";
    const std::size_t mask = colour + 12;
    EXPECT_EQ(bytesAt(file, mask, 4),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(bytesAt(file, mask + 8, 4),
              (std::vector<std::uint8_t>{0x27, 0xFF, 0xF0, 0x00}));
}

TEST(OriginalCursorFile, LargestSizeIsWrittenAsZero) {
    const std::vector<std::uint8_t> file = writeCursorFile(blankImage(256, 256), CursorDepth::Monochrome);
    EXPECT_EQ(file[6], 0);
    EXPECT_EQ(file[7], 0);
    EXPECT_EQ(u32At(file, 26), 256u);
    EXPECT_EQ(u32At(file, 30), 512u);
}

TEST(OriginalCursorFile, RefusesImagesItCannotDescribe) {
    struct Case {
        const char* what;
        CursorImage image;
    };
    std::vector<Case> cases;
    cases.push_back({"no width", blankImage(0, 4)});
    cases.push_back({"too tall", blankImage(4, 257)});
    Case shortPixels{"pixels missing", blankImage(32, 32)};
    shortPixels.image.pixels.pop_back();
    cases.push_back(shortPixels);
    Case left{"hotspot left of the image", blankImage(32, 32)};
    left.image.hotspotX = -1;
    cases.push_back(left);
    Case right{"hotspot right of the image", blankImage(32, 32)};
    right.image.hotspotX = 32;
    cases.push_back(right);
    Case below{"hotspot below the image", blankImage(16, 8)};
    below.image.hotspotY = 8;
    cases.push_back(below);
    for (const Case& c : cases) {
        for (const CursorDepth depth : {CursorDepth::Colour32, CursorDepth::Monochrome}) {
            EXPECT_THROW(writeCursorFile(c.image, depth), std::invalid_argument) << c.what;
        }
    }
}

} // namespace
} // namespace vorn::authoring
