/*
 * Pins down the sprite record from both ends: hand-written bytes go through decodeSprite, and
 * records built by the authoring writer are decoded and compared with their source. A record is an
 * eight-byte header followed by rows, and a row is a 16-bit byte count followed by runs. A run
 * byte keeps its kind in the low two bits (0 copy, 1 skip, 2 repeat, 3 literal) and its pixel
 * count in the upper six. Decoding yields parallel pixel and mask arrays, which opaqueAt then
 * reads for hit tests.
 */
#include "game/formats/sprite.hpp"
#include "tests/formats/picture_test_support.hpp"
#include "tools/authoring/sprite_writer.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace vorn::testing;
using authoring::SpriteRun;
using authoring::SpriteRunKind;

// Packs four 16-bit fields low byte first, height before width and originY before originX. The
// writer's records in the tests below take width first, so the two argument orders must not be
// mixed up.
Bytes header(std::uint16_t height, std::uint16_t width, std::uint16_t originY = 0, std::uint16_t originX = 0) {
    return {static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8),
            static_cast<std::uint8_t>(width),  static_cast<std::uint8_t>(width >> 8),
            static_cast<std::uint8_t>(originY), static_cast<std::uint8_t>(originY >> 8),
            static_cast<std::uint8_t>(originX), static_cast<std::uint8_t>(originX >> 8)};
}

// Takes a by value, so the header passed in is extended as a private copy and b stays untouched.
Bytes concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The row count 0x0002 covers the run byte and its value. 0x06 is 1 << 2 | 2, a repeat of one
// pixel, and 0x9A is the colour.
TEST(SpriteDecode, OnePixelRepeatRunByHand) {
    const Bytes record = concat(header(1, 1, 0xFFFF, 2), {0x02, 0x00, 0x06, 0x9A});
    const Sprite sprite = decodeSprite(viewOf(record));
    EXPECT_EQ(sprite.width, 1);
    EXPECT_EQ(sprite.height, 1);
    EXPECT_EQ(sprite.originY, -1); // signed
    EXPECT_EQ(sprite.originX, 2);
    EXPECT_EQ(sprite.pixels, Bytes{0x9A});
    EXPECT_EQ(sprite.mask, Bytes{1});
}

TEST(SpriteDecode, EveryRunKindByHand) {
    // 4 × 2: row 0 = literal 7 0, skip 1, repeat 2 × 5 → 7 0 . 5 (the literal 0 stays opaque)
    // row 1 = copy 3 (takes the skipped pixel's transparency), literal 1 × 9.
    const Bytes record = concat(header(2, 4),
                                {0x06, 0x00, 0x0B, 0x07, 0x00, 0x05, 0x06, 0x05,
                                 0x03, 0x00, 0x0C, 0x07, 0x09});
    // Row 0 announces six bytes and row 1 three, not counting the two count bytes themselves. In
    // row 0, 0x0B is 2 << 2 | 3, a literal of two; in row 1, 0x0C is 3 << 2 | 0, a copy of three
    // pixels from the row above.
    const Sprite sprite = decodeSprite(viewOf(record));
    EXPECT_EQ(sprite.pixels, (Bytes{7, 0, 0, 5, 7, 0, 0, 9}));
    // Only the mask tells an opaque 0 from a skipped pixel: positions 1 and 2 both hold colour 0,
    // but their mask values are 1 and 0.
    EXPECT_EQ(sprite.mask, (Bytes{1, 1, 0, 1, 1, 1, 0, 1}));
}

TEST(SpriteDecode, FailuresCarryTheirMessages) {
    // Each record breaks one rule, so the message shows which check caught it. For example 0x09 is
    // a skip of two in a row one pixel wide, which is an invalid run, while 0x05 skips one pixel
    // of a width of two and leaves the row short, which is a width mismatch.
    const struct {
        const char* what;
        Bytes record;
        const char* message;
    } cases[] = {
        {"short header", {1, 0, 1, 0, 0, 0, 0}, "byte range outside resource"},
        {"zero height", header(0, 5), "invalid sprite dimensions"},
        {"negative width", header(5, 0xFFFF), "invalid sprite dimensions"},
        {"width 4097", header(1, 4097), "invalid sprite dimensions"},
        {"height 4097", header(4097, 1), "invalid sprite dimensions"},
        {"no row count", concat(header(1, 1), {0x02}), "byte range outside resource"},
        {"row past end", concat(header(1, 1), {0x03, 0x00, 0x06, 0x01}), "truncated sprite row"},
        {"empty row", concat(header(1, 1), {0x00, 0x00}), "sprite row width mismatch"},
        {"count 0", concat(header(1, 1), {0x01, 0x00, 0x03}), "invalid sprite run"},
        {"run past row end", concat(header(1, 1), {0x01, 0x00, 0x09}), "invalid sprite run"},
        {"literal short", concat(header(1, 2), {0x02, 0x00, 0x0B, 0x01}), "truncated literal"},
        {"repeat without value", concat(header(1, 1), {0x01, 0x00, 0x06}), "truncated repeat"},
        {"copy in first row", concat(header(1, 1), {0x01, 0x00, 0x04}), "sprite copy before first row"},
        {"row short", concat(header(1, 2), {0x01, 0x00, 0x05}), "sprite row width mismatch"},
        {"trailing byte", concat(header(1, 1), {0x01, 0x00, 0x05, 0x00}), "sprite trailing bytes"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf([&] { decodeSprite(viewOf(c.record)); }), c.message) << c.what;
}

TEST(SpriteDecode, LargestSidesAreAccepted) {
    // 63 is the largest count six bits can hold, so 65 skips give 65 × 63 = 4095 pixels, one short
    // of the largest width.
    std::vector<SpriteRun> row(65, SpriteRun{SpriteRunKind::skip, 63, {}}); // 4095 pixels
    const Bytes shortByOne = authoring::writeSpriteRecord({4096, 1, 0, 0, {row}});
    EXPECT_EQ(failureOf([&] { decodeSprite(viewOf(shortByOne)); }), "sprite row width mismatch");
    // The one added pixel completes the row to 4096. It is the only opaque one, so index 4095
    // holds colour 4 and index 4094 stays masked out.
    row.push_back({SpriteRunKind::repeat, 1, {4}});
    const Sprite wide = decodeSprite(viewOf(authoring::writeSpriteRecord({4096, 1, 0, 0, {row}})));
    EXPECT_EQ(wide.width, 4096);
    EXPECT_EQ(wide.pixels[4095], 4);
    EXPECT_EQ(wide.mask[4094], 0);

    std::vector<std::vector<SpriteRun>> column(4096, {SpriteRun{SpriteRunKind::copy, 1, {}}});
    // Row 0 has nothing above it to copy and must bring its own pixel. The 4095 copy rows below
    // then hand colour 3 down to the last row.
    column[0] = {SpriteRun{SpriteRunKind::repeat, 1, {3}}};
    const Sprite tall = decodeSprite(viewOf(authoring::writeSpriteRecord({1, 4096, 0, 0, column})));
    EXPECT_EQ(tall.height, 4096);
    EXPECT_EQ(tall.pixels[4095], 3);
    EXPECT_EQ(tall.mask[4095], 1);
}

TEST(SpriteOpaqueAt, HitTestMapsOneColumnLeftAndScales) {
    // 3 × 2: row 0 opaque only at column 0; row 1 opaque only at column 2.
    const Bytes record = concat(header(2, 3), {0x03, 0x00, 0x06, 0x01, 0x09,
                                               0x03, 0x00, 0x09, 0x06, 0x02});
    const Sprite sprite = decodeSprite(viewOf(record));
    // The arguments are the drawn left, top, width and height, then the point tested. At offset 0
    // the shift to the left would give column -1, and the answer comes from column 0 instead.
    EXPECT_TRUE(sprite.opaqueAt(10, 20, 3, 2, 10, 20));  // column 0
    EXPECT_TRUE(sprite.opaqueAt(10, 20, 3, 2, 11, 20));  // column 1 reads column 0
    EXPECT_FALSE(sprite.opaqueAt(10, 20, 3, 2, 12, 20)); // column 2 reads column 1
    EXPECT_FALSE(sprite.opaqueAt(10, 20, 3, 2, 12, 21)); // reads column 1 of row 1
    EXPECT_FALSE(sprite.opaqueAt(10, 20, 3, 2, 13, 21)); // outside
    EXPECT_FALSE(sprite.opaqueAt(10, 20, 3, 2, 9, 20));
    // A drawn width of zero has no inside, so the answer is false before any scaling could divide
    // by it.
    EXPECT_FALSE(sprite.opaqueAt(10, 20, 0, 2, 10, 20));
    // Drawn twice as large: dx 3 maps to 3 × 3 / 6 − 1 = column 0, dx 4 to column 1.
    EXPECT_TRUE(sprite.opaqueAt(10, 20, 6, 4, 13, 21));
    // 4 × 3 / 6 − 1 = 1, and column 1 of row 0 is transparent. Vertically there is no shift:
    // offset 1 gives 1 × 2 / 4 = row 0.
    EXPECT_FALSE(sprite.opaqueAt(10, 20, 6, 4, 14, 21));
    EXPECT_FALSE(sprite.opaqueAt(10, 20, 6, 4, 15, 23)); // row 1, column 1
    // Far-off positions do not wrap around.
    EXPECT_FALSE(sprite.opaqueAt(2147483000, 0, 3, 2, -2147483000, 0));
}

TEST(SpriteWriter, ChosenRunsRoundTripRandomImages) {
    // The fixed seed gives the same 40 images on each run, so a reported image number and pixel
    // index can be reproduced.
    TestRandom random(7);
    for (int n = 0; n < 40; ++n) {
        authoring::SpriteImage image;
        image.width = 1 + static_cast<std::int32_t>(random.below(150));
        image.height = 1 + static_cast<std::int32_t>(random.below(40));
        image.originX = static_cast<std::int32_t>(random.below(200)) - 100;
        image.originY = static_cast<std::int32_t>(random.below(200)) - 100;
        const std::size_t size = static_cast<std::size_t>(image.width * image.height);
        // Blobs of colour with transparent borders and repeated rows, like real figures.
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t x = i % static_cast<std::size_t>(image.width);
            // The first row has no row above it, so the index test must come before the draw. One
            // decision serves both colour and mask, which keeps a repeated pixel identical to the
            // one above and gives the writer something to copy.
            const bool repeatRow = i >= static_cast<std::size_t>(image.width) && random.below(3) == 0;
            const std::uint8_t value = repeatRow ? image.pixels[i - static_cast<std::size_t>(image.width)]
                                       : random.below(4) ? static_cast<std::uint8_t>(x / 5 * 7)
                                                         : random.byte();
            image.pixels.push_back(value);
            image.mask.push_back(repeatRow ? image.mask[i - static_cast<std::size_t>(image.width)]
                                           : random.below(5) != 0);
        }
        const Sprite sprite = decodeSprite(viewOf(authoring::encodeSprite(image)));
        // A wrong width would shift the pixel indexes, so the test stops here rather than report a
        // mismatch for each pixel.
        ASSERT_EQ(sprite.width, image.width);
        ASSERT_EQ(sprite.originX, image.originX);
        ASSERT_EQ(sprite.originY, image.originY);
        for (std::size_t i = 0; i < size; ++i) {
            ASSERT_EQ(sprite.mask[i], image.mask[i] ? 1 : 0) << n << " at " << i;
            // The colour under a transparent pixel is not kept by the record; it decodes as 0
            // whatever the image held there.
            ASSERT_EQ(sprite.pixels[i], image.mask[i] ? image.pixels[i] : 0) << n << " at " << i;
        }
    }
}

} // namespace
} // namespace vorn
