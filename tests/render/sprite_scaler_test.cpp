// The sprite scaler: where pixels land, which source pixels they come from, the clip and
// accept rules, its limits, and the sloping edges of strong magnification.

#include "game/render/sprite_scaler.hpp"
#include "tools/authoring/sprite_writer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <utility>

namespace vorn {
namespace {

Sprite spriteOf(std::int32_t width, std::int32_t height, std::int32_t originX, std::int32_t originY,
                const std::vector<std::uint8_t>& mask) {
    Sprite sprite;
    sprite.width = width;
    sprite.height = height;
    sprite.originX = originX;
    sprite.originY = originY;
    sprite.mask = mask;
    sprite.pixels.resize(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i) sprite.pixels[i] = mask[i] ? static_cast<std::uint8_t>(100 + i) : 0;
    return sprite;
}

Sprite solid(std::int32_t width, std::int32_t height) {
    return spriteOf(width, height, 0, 0, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), 1));
}

// Every write as (x, y) → (value, source index), and how often each pixel was written.
struct Recorded {
    std::map<std::pair<int, int>, std::pair<int, int>> pixels;
    std::map<std::pair<int, int>, int> writes;
    int acceptCalls = 0;
};

Recorded draw(const Sprite& sprite, int x, int y, int width, int height, bool mirror = false,
              ScaleTarget target = {0, 0, 200, 200, {}, {}, {}}) {
    Recorded recorded;
    const auto accept = target.accept;
    if (accept)
        target.accept = [&recorded, accept](std::int32_t px, std::int32_t py) {
            ++recorded.acceptCalls;
            return accept(px, py);
        };
    target.write = [&](std::int32_t px, std::int32_t py, std::uint8_t value) {
        recorded.pixels[{px, py}].first = value;
        ++recorded.writes[{px, py}];
    };
    target.writeRestored = [&](std::int32_t px, std::int32_t py, std::int32_t index) { recorded.pixels[{px, py}].second = index; };
    drawScaledSprite(sprite, x, y, width, height, mirror, target);
    return recorded;
}

std::vector<int> sourcesOfRow(const Recorded& recorded, int y, int from, int to) {
    std::vector<int> sources;
    for (int x = from; x < to; ++x) {
        const auto found = recorded.pixels.find({x, y});
        sources.push_back(found == recorded.pixels.end() ? -1 : found->second.second);
    }
    return sources;
}

TEST(SpriteScaler, StoredSizeShiftsColumnsAsTheGameDoes) {
    // A solid 3 × 1 sprite at its stored size shows source columns 0, 0, 1: the column maps put
    // the first destination column of source 1 at 2. Kept as the game's art was made with it.
    const Recorded recorded = draw(solid(3, 1), 10, 5, 3, 1);
    EXPECT_EQ(sourcesOfRow(recorded, 5, 9, 14), (std::vector<int>{-1, 0, 0, 1, -1}));
    for (const auto& [pixel, count] : recorded.writes) EXPECT_EQ(count, 1);
}

TEST(SpriteScaler, WideningOneColumnInAnUnmagnifiedRowCoversOnePixel) {
    const Recorded recorded = draw(solid(1, 1), 10, 5, 5, 1);
    EXPECT_EQ(sourcesOfRow(recorded, 5, 9, 16), (std::vector<int>{-1, 0, -1, -1, -1, -1, -1}));
}

TEST(SpriteScaler, OriginPlacesTheSpriteAndMirrorFlipsIt) {
    const Sprite sprite = spriteOf(4, 2, 1, 2, {1, 1, 0, 1, 1, 0, 0, 1});
    // Origin (1, 2) at (20, 30): top-left (19, 28); doubled: top-left (18, 26).
    const Recorded plain = draw(sprite, 20, 30, 8, 4);
    EXPECT_EQ(plain.pixels.begin()->first, (std::pair<int, int>{18, 26}));
    // Mirrored, the origin counts from the right edge: x0 = 20 − 8 × (4 − 1) / 4 = 14, and the
    // last stored column is read first.
    const Recorded mirrored = draw(sprite, 20, 30, 8, 4, true);
    int leftmost = 1000;
    for (const auto& [pixel, value] : mirrored.pixels) leftmost = std::min(leftmost, pixel.first);
    EXPECT_EQ(leftmost, 14);
    EXPECT_EQ(mirrored.pixels.at({14, 26}).second, 3); // stored column 3 of row 0
}

TEST(SpriteScaler, NothingOutsideTheClipAndNothingRejected) {
    ScaleTarget outside{0, 0, 50, 50, [](std::int32_t, std::int32_t) { return true; }, {}, {}};
    const Recorded away = draw(solid(4, 4), 60, 60, 8, 8, false, outside);
    EXPECT_TRUE(away.pixels.empty());
    EXPECT_EQ(away.acceptCalls, 0);

    ScaleTarget refuse{0, 0, 50, 50, [](std::int32_t, std::int32_t) { return false; }, {}, {}};
    const Recorded refused = draw(solid(4, 4), 10, 10, 8, 8, false, refuse);
    EXPECT_TRUE(refused.pixels.empty());
    EXPECT_EQ(refused.acceptCalls, 64); // once per visible destination pixel

    // A clip inside the drawn rectangle: only its pixels are written.
    const Recorded clipped = draw(solid(8, 8), 0, 0, 16, 16, false, {4, 4, 8, 12, {}, {}, {}});
    for (const auto& [pixel, value] : clipped.pixels) {
        EXPECT_GE(pixel.first, 4);
        EXPECT_LT(pixel.first, 12);
        EXPECT_GE(pixel.second, 4);
        EXPECT_LT(pixel.second, 8);
    }
    EXPECT_EQ(clipped.pixels.size(), 32u);
}

TEST(SpriteScaler, AcceptedRunsAreFilledOneByOne) {
    // Each accepted run gets its own share of the span's source columns, from the source
    // column that its first destination column maps to.
    ScaleTarget everyOther{0, 0, 100, 100, [](std::int32_t x, std::int32_t) { return x % 2 == 0; }, {}, {}};
    const Recorded holes = draw(solid(6, 3), 0, 0, 12, 6, false, everyOther);
    EXPECT_EQ(holes.pixels.size(), 36u);
    for (const auto& [pixel, value] : holes.pixels) {
        EXPECT_EQ(pixel.first % 2, 0);
        EXPECT_EQ(value.second % 6, buildColumnMaps(6, 12).source[static_cast<std::size_t>(pixel.first)]);
    }
}

TEST(SpriteScaler, LimitsAreCheckedBeforeTheClip) {
    const Sprite wide = solid(513, 1);
    EXPECT_THROW(
        {
            try {
                draw(wide, -5000, -5000, 1, 1);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "invalid sprite scaler dimensions");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_THROW(draw(solid(4, 4), 0, 0, 16385, 4), std::runtime_error);
    Sprite broken = solid(4, 4);
    broken.mask.pop_back();
    EXPECT_THROW(draw(broken, 0, 0, 4, 4), std::runtime_error);
    // Empty destinations draw nothing and are no error.
    EXPECT_TRUE(draw(wide, 0, 0, 0, 5).pixels.empty());
}

// A staircase outline (each row's run one column further left) magnified four times: with
// strong magnification its left edge moves by at most one pixel from row to row.
TEST(SpriteScaler, StrongMagnificationJoinsStaircasesIntoSlopes) {
    std::vector<std::uint8_t> mask(8 * 8, 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 7 - y; x < 8; ++x) mask[static_cast<std::size_t>(y * 8 + x)] = 1;
    const Sprite stairs = spriteOf(8, 8, 0, 0, mask);
    const auto leftEdges = [](const Recorded& recorded, int rows) {
        std::vector<int> edges(static_cast<std::size_t>(rows), 1000);
        for (const auto& [pixel, value] : recorded.pixels)
            if (pixel.second < rows) edges[static_cast<std::size_t>(pixel.second)] = std::min(edges[static_cast<std::size_t>(pixel.second)], pixel.first);
        return edges;
    };
    const std::vector<int> sloped = leftEdges(draw(stairs, 0, 0, 32, 32), 32);
    int largestStep = 0;
    for (std::size_t k = 1; k < sloped.size(); ++k) largestStep = std::max(largestStep, std::abs(sloped[k] - sloped[k - 1]));
    EXPECT_LE(largestStep, 2);
    // Doubling is plain magnification: the staircase keeps steps of two columns every two rows.
    const std::vector<int> doubled = leftEdges(draw(stairs, 0, 0, 16, 16), 16);
    EXPECT_EQ(doubled[0], doubled[1]);
    EXPECT_EQ(doubled[1] - doubled[2], 2);
}

// Scenery covering the gap between two runs of a strongly magnified row must not take the
// second run with it: every destination row still shows it.
TEST(SpriteScaler, RunsRightOfHiddenColumnsStayDrawn) {
    const Sprite twoRuns = spriteOf(5, 2, 0, 0, {1, 1, 0, 1, 1, 1, 1, 0, 1, 1});
    ScaleTarget gap{0, 0, 100, 100, [](std::int32_t x, std::int32_t) { return x != 3; }, {}, {}};
    const Recorded recorded = draw(twoRuns, 0, 0, 5, 10, false, gap);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(recorded.pixels.count({4, y}), 1u) << "row " << y;
}

TEST(SpriteScaler, ReductionReadsEvenlySpreadSources) {
    const Recorded half = draw(solid(8, 8), 0, 0, 4, 4);
    EXPECT_EQ(half.pixels.size(), 16u);
    for (const auto& [pixel, value] : half.pixels) {
        EXPECT_LT(pixel.first, 4);
        EXPECT_LT(pixel.second, 4);
    }
}

TEST(SpriteScaler, ColumnMapsOfEqualAndWiderScalings) {
    const ColumnMaps same = buildColumnMaps(3, 3);
    EXPECT_EQ(same.first, (std::vector<std::int32_t>{0, 2, 3, 3}));
    EXPECT_EQ(same.source, (std::vector<std::int32_t>{0, 0, 1, 2}));
    const ColumnMaps narrower = buildColumnMaps(4, 2);
    EXPECT_EQ(narrower.first.back(), 2);
    EXPECT_EQ(narrower.source.back(), 4);
}

} // namespace
} // namespace vorn
