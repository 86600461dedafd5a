/*
 * Encodes pictures with the authoring writer and decodes them with the game's decoder, so that
 * each side checks the other. A shared helper decodes one record and compares the result with its
 * source picture. The records of a sequence go through one buffer in order, since a later record
 * may build on what the buffer already holds. Two tests leave the decoder out: one compares packed
 * bits with literal bytes, the other looks at the row modes and run kinds the writer picks.
 */
#include "game/formats/frame_stream.hpp"
#include "tests/formats/picture_test_support.hpp"
#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/sample_pictures.hpp"

#include <gtest/gtest.h>

#include <set>

namespace vorn {
namespace {

using namespace vorn::testing;
using authoring::FrameRunKind;
using authoring::IndexedFrame;

// Decodes over whatever the caller's buffer holds, so a sequence passes the same buffer each time.
// Pixels and depth are compared over the picture's own length, so spare room in the buffer goes
// unchecked. A failed ASSERT leaves this helper but not the calling test, and the label in what
// tells which picture it was.
void expectDecodesTo(FrameBuffer& buffer, const Bytes& record, const IndexedFrame& picture, const std::string& what) {
    decodeFrame(buffer, viewOf(record));
    ASSERT_EQ(buffer.width, picture.width) << what;
    ASSERT_EQ(buffer.height, picture.height) << what;
    ASSERT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), buffer.pixels.begin())) << what;
    ASSERT_EQ(buffer.hasDepth, !picture.depth.empty()) << what;
    if (!picture.depth.empty()) {
        ASSERT_TRUE(std::equal(picture.depth.begin(), picture.depth.end(), buffer.depth.begin())) << what;
    }
}

// The four codes take 1 + 5 + 9 + 16 = 31 bits, and one zero bit pads them to four bytes. 249 is
// −7 modulo 256.
TEST(FrameWriter, PackedCodesUseEveryLengthAndTheEscape) {
    // 0 → "1"; +3 → 000 1 1; −7 → 0000000 1 0; 0 escaped → 00000000 00000000.
    EXPECT_EQ(authoring::packDeltaCodes({{0, false}, {3, false}, {249, false}, {0, true}}),
              (Bytes{0x8C, 0x04, 0x00, 0x00}));
    EXPECT_EQ(authoring::packDeltaCodes({}), Bytes{0x00}); // a stream takes at least a byte
    EXPECT_EQ(authoring::packDeltaCodes({{8, false}}), (Bytes{0x00, 0x08})); // no short code for 8
}

TEST(FrameWriter, PlainModeRoundTripsScenesAndSequences) {
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const std::int32_t width = seed == 1 ? 512 : static_cast<std::int32_t>(37 * seed);
        const std::int32_t height = seed == 1 ? 384 : static_cast<std::int32_t>(11 * seed);
        const std::vector<IndexedFrame> walk = authoring::makeWalkSequence(width, height, seed, 4, seed % 2 == 1);
        const std::vector<Bytes> records = authoring::encodeFrameSequence(walk);
        FrameBuffer buffer;
        for (std::size_t f = 0; f < walk.size(); ++f)
            expectDecodesTo(buffer, records[f], walk[f], "seed " + std::to_string(seed) + " frame " + std::to_string(f));
        // The first frame stands on its own as well.
        FrameBuffer fresh;
        expectDecodesTo(fresh, authoring::encodeFrame(walk[0]), walk[0], "alone");
    }
}

TEST(FrameWriter, PlainModeRoundTripsNoiseAndFlatPictures) {
    TestRandom random(99);
    for (int n = 0; n < 30; ++n) {
        IndexedFrame picture;
        picture.width = 1 + static_cast<std::int32_t>(random.below(300));
        picture.height = 1 + static_cast<std::int32_t>(random.below(12));
        // Style 0 is pure noise, style 1 uses the values 0 to 2, and style 2 climbs by one every
        // 50 pixels with a jitter of 0 or 1.
        const unsigned style = random.below(3);
        for (std::int32_t i = 0; i < picture.width * picture.height; ++i)
            picture.pixels.push_back(style == 0 ? random.byte()
                                     : style == 1 ? static_cast<std::uint8_t>(random.below(3))
                                                  : static_cast<std::uint8_t>(i / 50 + random.below(2)));
        FrameBuffer buffer;
        expectDecodesTo(buffer, authoring::encodeFrame(picture), picture, "picture " + std::to_string(n));
    }
}

TEST(FrameWriter, PlainModeChoosesAVarietyOfEncodings) {
    const std::vector<IndexedFrame> walk = authoring::makeWalkSequence(512, 384, 5, 2);
    std::set<unsigned> modes;
    std::set<FrameRunKind> kinds;
    // The same picture is laid out without and then with a previous frame, and the sets gather
    // both results. The cast gives the braced list one element type, which the loop needs.
    for (const IndexedFrame* previous : {static_cast<const IndexedFrame*>(nullptr), &walk[0]}) {
        const auto layout = authoring::chooseFrameEncoding(walk[1], previous);
        for (const auto& row : layout.rows) {
            modes.insert(row.mode);
            for (const auto& run : row.runs) kinds.insert(run.kind);
        }
    }
    EXPECT_TRUE(modes.count(authoring::rowUnchanged));
    EXPECT_TRUE(modes.count(authoring::rowRunsBack(1)));
    EXPECT_GE(kinds.size(), 6u);
    // And it compresses: a realistic picture takes well under half its raw size.
    EXPECT_LT(authoring::encodeFrame(walk[0]).size(), 512u * 384u / 2);
}

} // namespace
} // namespace vorn
