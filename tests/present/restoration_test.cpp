// Restoration and its cache: validation, the cases that must come back unchanged, the cache's
// keys, costs and eviction, the temporal stage's preconditions, and whole-image hashes pinned
// so that a compiler or optimisation change cannot drift the output unnoticed.

#include "game/present/restoration.hpp"
#include "game/present/restoration_analysis.hpp"
#include "game/present/restoration_temporal.hpp"
#include "tests/present/restoration_fixture.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace vorn {
namespace {

using testing::ArtworkImage;
using testing::makeArtwork;

// Runs artwork from the fixture through RestorationCache::restore and checks pixels, statistics
// and error texts, then tests the analysis and block matching functions directly. A typical test
// builds an image with makeArtwork, takes settings from on, restores into a cache of its own and
// reads snapshot. Separate caches matter, because a shared one would return stored frames and mix
// the counters. The temporal tests start from TemporalFixture and use spatialOnly as the baseline
// for what the picture looks like without neighbours. hashOf reduces a whole image to text for the
// pinned results.
std::string hashOf(const std::vector<std::uint32_t>& pixels) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // This is 64-bit FNV-1a over the four bytes of each pixel. Taking them by shifts, lowest
    // first, makes the hash independent of the byte order of the machine.
    for (std::uint32_t p : pixels)
        for (int b = 0; b < 4; ++b) h = (h ^ ((p >> (8 * b)) & 0xFF)) * 0x100000001b3ull;
    // Sixteen hexadecimal digits and the terminating zero.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

// Everything but enabled keeps its default, so changing a default in RestorationSettings also
// changes the results pinned for the default cases.
RestorationSettings on() {
    RestorationSettings s;
    s.enabled = true;
    return s;
}

// The two zeros are dx and dy, meaning the neighbour lines up with the current frame without an
// offset. The final true marks it as valid.
TemporalNeighbor neighbourOf(const ArtworkImage& image, std::int32_t frameIndex, std::int32_t distance = 1) {
    return {frameIndex, image.width, image.height, 0, 0, distance, image.pixels, image.mask, true};
}

// Three walking frames of one scene with the same seed. The tests restore current as frame 0, so
// the neighbours carry the indices 1 and 2; an index equal to the current one or to the other
// neighbour's would turn the temporal stage off.
struct TemporalFixture {
    ArtworkImage current = makeArtwork(128, 256, 3, 0);
    ArtworkImage previous = makeArtwork(128, 256, 3, 1);
    ArtworkImage next = makeArtwork(128, 256, 3, 2);
    std::vector<TemporalNeighbor> both() const { return {neighbourOf(previous, 1), neighbourOf(next, 2)}; }
};

// Takes the settings by value, so switching temporal off does not reach the caller, while the
// strengths stay the same. Its private cache keeps this run out of the caller's statistics.
std::vector<std::uint32_t> spatialOnly(const ArtworkImage& image, RestorationSettings s) {
    RestorationCache cache(64u << 20);
    s.temporal = false;
    return cache.restore("spatial", 0, image.width, image.height, image.pixels, image.mask, s, {})->pixels;
}

TEST(RestorationTest, RejectsInvalidFramesAndNeighboursBeforeCaching) {
    const std::vector<std::uint32_t> four(4, 0xFF102030u);
    const std::vector<std::uint32_t> big(4097, 0);
    struct Case {
        const char* what;
        std::int32_t width, height;
        std::size_t pixels, mask;
    };
    for (const Case& c : {Case{"zero width", 0, 4, 0, 0}, Case{"too wide", 4097, 1, 4097, 0},
                          Case{"too few pixels", 2, 3, 4, 0}, Case{"mask of other length", 2, 2, 4, 3}}) {
        RestorationCache cache(1u << 20);
        RestorationSettings s = on();
        // The span below must not reach past its vector: the 4097-pixel case needs big, and the
        // others use at most the four pixels of four.
        const std::vector<std::uint32_t>& source = c.pixels > 4 ? big : four;
        const std::vector<std::uint8_t> mask(c.mask, 1);
        try {
            cache.restore("a", 0, c.width, c.height, {source.data(), c.pixels}, mask, s, {});
            ADD_FAILURE() << c.what;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "invalid restoration frame") << c.what;
        }
        // A rejected frame does not even count as a miss, so validation comes before the lookup.
        EXPECT_EQ(cache.snapshot().misses, 0u) << c.what;
    }

    const ArtworkImage image = makeArtwork(16, 16, 1);
    const std::vector<std::uint8_t> shortMask(10, 1);
    // Damages one neighbour and pairs it with an intact one, so that a single broken rule has to
    // be enough for the rejection.
    const auto broken = [&](auto change) {
        TemporalNeighbor n = neighbourOf(image, 1);
        change(n);
        return std::vector<TemporalNeighbor>{n, neighbourOf(image, 2)};
    };
    const std::vector<std::vector<TemporalNeighbor>> cases{
        broken([](TemporalNeighbor& n) { n.dx = 4097; }), broken([](TemporalNeighbor& n) { n.dy = -4097; }),
        broken([](TemporalNeighbor& n) { n.width = 0; }), broken([](TemporalNeighbor& n) { n.height = 17; }),
        broken([&](TemporalNeighbor& n) { n.mask = shortMask; })};
    for (const auto& neighbours : cases) {
        RestorationCache cache(1u << 20);
        RestorationSettings s = on();
        s.temporal = true;
        // The inner handler checks the text and rethrows, which lets EXPECT_THROW check the type
        // and also notice when nothing was thrown.
        EXPECT_THROW(
            {
                try {
                    cache.restore("a", 0, 16, 16, image.pixels, image.mask, s, neighbours);
                } catch (const std::runtime_error& e) {
                    EXPECT_STREQ(e.what(), "invalid temporal neighbor");
                    throw;
                }
            },
            std::runtime_error);
        // Not even the spatial result was stored, so the neighbours are checked before that work
        // is cached.
        EXPECT_EQ(cache.snapshot().entries, 0u);
        // Without the temporal option the neighbours are not looked at.
        s.temporal = false;
        EXPECT_NO_THROW(cache.restore("a", 0, 16, 16, image.pixels, image.mask, s, neighbours));
    }
}

TEST(RestorationTest, LeavesImageUnchangedWhereNothingMayChange) {
    const ArtworkImage image = makeArtwork(64, 48, 5);
    const std::vector<std::uint8_t> noneOpaque(image.pixels.size(), 0);
    RestorationSettings off = on();
    off.enabled = false;
    RestorationSettings zero = on();
    // With no strength left there is nothing to do although enabled is still true.
    zero.deblock = zero.chroma = zero.detail = 0;
    struct Case {
        const char* what;
        std::int32_t width, height;
        std::span<const std::uint32_t> pixels;
        std::span<const std::uint8_t> mask;
        RestorationSettings settings;
    };
    const std::vector<std::uint32_t> single{0x80FF00FFu};
    // Each case is copied because restore takes the settings as a modifiable argument and writes
    // clamped values back.
    for (Case c : {Case{"1 x 1", 1, 1, single, {}, on()}, Case{"nothing opaque", 64, 48, image.pixels, noneOpaque, on()},
                   Case{"switched off", 64, 48, image.pixels, image.mask, off},
                   Case{"all strengths 0", 64, 48, image.pixels, image.mask, zero}}) {
        RestorationCache cache(1u << 20);
        const auto frame = cache.restore("a", 0, c.width, c.height, c.pixels, c.mask, c.settings, {});
        EXPECT_TRUE(std::equal(frame->pixels.begin(), frame->pixels.end(), c.pixels.begin(), c.pixels.end())) << c.what;
        // A frame that comes back unchanged still takes up a cache entry, even when restoration is
        // switched off.
        EXPECT_EQ(cache.snapshot().entries, 1u) << c.what;
    }
}

TEST(RestorationTest, ChangesOnlyTheInsideAndKeepsTheTopByte) {
    ArtworkImage image = makeArtwork(96, 80, 7);
    // Gives the pixels top bytes from 0 to 250 in turn, so that a result which forces or mixes the
    // alpha byte would be noticed.
    for (std::size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = (image.pixels[i] & 0xFFFFFFu) | static_cast<std::uint32_t>(i % 251) << 24;
    RestorationCache cache(1u << 24);
    RestorationSettings s = on();
    s.detail = 35;
    const auto frame = cache.restore("a", 0, image.width, image.height, image.pixels, image.mask, s, {});
    const auto opaque = [&](std::int32_t x, std::int32_t y) {
        // Positions outside the image count as transparent, which makes opaque pixels on the image
        // border part of the rim.
        return x >= 0 && y >= 0 && x < image.width && y < image.height && image.mask[static_cast<std::size_t>(y * image.width + x)];
    };
    std::size_t changed = 0;
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * image.width + x);
            EXPECT_EQ(frame->pixels[i] >> 24, image.pixels[i] >> 24);
            // A pixel with a transparent neighbour to the left, right, above or below belongs to
            // the rim and has to stay as it was.
            const bool rim = !opaque(x - 1, y) || !opaque(x + 1, y) || !opaque(x, y - 1) || !opaque(x, y + 1);
            if (!opaque(x, y) || rim) {
                EXPECT_EQ(frame->pixels[i], image.pixels[i]) << x << "," << y;
            }
            changed += frame->pixels[i] != image.pixels[i];
        }
    // Guards against passing by doing nothing: of 96 * 80 = 7680 pixels more than 768 must have
    // changed.
    EXPECT_GT(changed, image.pixels.size() / 10);
}

// Whole-image results, fixed on every build (natively, under sanitizers and under Wine).
TEST(RestorationTest, PinnedWholeImageHashes) {
    // The hashes depend on the generated pictures as well as on the restoration, so a change in
    // makeArtwork or in the scene library moves them too.
    const ArtworkImage sprite = makeArtwork(128, 256, 3);
    const ArtworkImage scene = makeArtwork(512, 384, 11);
    RestorationSettings plain = on();
    plain.multiscale = false;
    RestorationSettings strong = on();
    strong.deblock = 100;
    strong.chroma = 100;
    strong.detail = 35;
    RestorationSettings deblockOnly = on();
    deblockOnly.chroma = deblockOnly.detail = 0;
    struct Case {
        const char* what;
        const ArtworkImage* image;
        RestorationSettings settings;
        const char* hash;
    };
    for (const Case& c : {Case{"sprite defaults", &sprite, on(), "ba76e3ac4ab78f0b"}, Case{"sprite single scale", &sprite, plain, "759b08ae1fae3197"},
                          Case{"sprite strongest", &sprite, strong, "3e913d7140592ae3"}, Case{"sprite deblock only", &sprite, deblockOnly, "850a1c75f2c620c0"},
                          Case{"scene defaults", &scene, on(), "83e38cb441df70c8"}}) {
        // A new cache per case makes sure the frame is computed and not found from an earlier
        // case.
        RestorationCache cache(64u << 20);
        RestorationSettings s = c.settings;
        const auto frame = cache.restore("a", 0, c.image->width, c.image->height, c.image->pixels, c.image->mask, s, {});
        EXPECT_EQ(hashOf(frame->pixels), c.hash) << c.what;
    }
    const TemporalFixture f;
    RestorationCache cache(64u << 20);
    RestorationSettings s = on();
    s.temporal = true;
    s.temporalStrength = 50;
    const auto frame = cache.restore("a", 0, f.current.width, f.current.height, f.current.pixels, f.current.mask, s, f.both());
    // The hash covers the pixels only, so the counts of the temporal stage are pinned separately
    // below.
    EXPECT_EQ(hashOf(frame->pixels), "cb76b9df47b895f7");
    EXPECT_EQ(frame->changedPixels, 51);
    EXPECT_EQ(frame->acceptedBlocks, 66);
    EXPECT_EQ(frame->rejectedBlocks, 446);
}

TEST(RestorationTest, SameKeyIsOneMissThenHitsWithTheSameFrame) {
    const ArtworkImage image = makeArtwork(40, 40, 2);
    RestorationCache cache(1u << 20);
    RestorationSettings s = on();
    const auto first = cache.restore("hero", 3, 40, 40, image.pixels, image.mask, s, {});
    const auto second = cache.restore("hero", 3, 40, 40, image.pixels, image.mask, s, {});
    // Compares the returned pointers, not the pixels: a hit hands back the very frame that was
    // stored.
    EXPECT_EQ(first, second);
    // Any part of the key changed is another entry.
    std::vector<std::uint32_t> touched = image.pixels;
    // Flipping one bit of one pixel is enough to need another entry, so the key follows the
    // content and not just the name and size.
    touched[5] ^= 1;
    std::vector<std::uint8_t> otherMask = image.mask;
    otherMask[0] ^= 1;
    RestorationSettings otherSettings = on();
    otherSettings.chroma = 44;
    cache.restore("villain", 3, 40, 40, image.pixels, image.mask, s, {});
    cache.restore("hero", 4, 40, 40, image.pixels, image.mask, s, {});
    cache.restore("hero", 3, 40, 40, touched, image.mask, s, {});
    cache.restore("hero", 3, 40, 40, image.pixels, otherMask, s, {});
    cache.restore("hero", 3, 40, 40, image.pixels, image.mask, otherSettings, {});
    const RestorationStatistics stats = cache.snapshot();
    EXPECT_EQ(stats.hits, 1u);
    // The first restore and the five variations each miss once; the second restore is the one hit.
    EXPECT_EQ(stats.misses, 6u);
    EXPECT_EQ(stats.entries, 6u);
    // An entry costs four bytes per pixel, 400 more, and twice the length of its name. Five
    // entries are named hero and one villain, so the sum is 6 * 6800 + 2 * 27 = 40854.
    EXPECT_EQ(stats.bytesUsed, 6 * (4 * 1600 + 400) + 2 * (4 * 5 + 7));
}

TEST(RestorationTest, ClampsSettingsInPlaceAndIntoTheKey) {
    const ArtworkImage image = makeArtwork(24, 24, 4);
    RestorationCache cache(1u << 20);
    RestorationSettings wild = on();
    wild.deblock = -5;
    wild.chroma = 300;
    wild.detail = 99;
    wild.temporalStrength = 80;
    cache.restore("a", 0, 24, 24, image.pixels, image.mask, wild, {});
    // The values were written back into wild by restore. The checks show the lower limit 0 for
    // deblock and the upper limits 100 for chroma, 35 for detail and 50 for temporalStrength.
    EXPECT_EQ(wild.deblock, 0);
    EXPECT_EQ(wild.chroma, 100);
    EXPECT_EQ(wild.detail, 35);
    EXPECT_EQ(wild.temporalStrength, 50);
    RestorationSettings tame = on();
    tame.deblock = 0;
    tame.chroma = 100;
    tame.detail = 35;
    tame.temporalStrength = 50;
    cache.restore("a", 0, 24, 24, image.pixels, image.mask, tame, {});
    // A hit is possible only because the key is built from the clamped values; with the raw ones
    // wild and tame would be two entries.
    EXPECT_EQ(cache.snapshot().hits, 1u);
}

TEST(RestorationTest, EvictsLeastRecentlyUsedWithinTheBudget) {
    const ArtworkImage image = makeArtwork(10, 10, 6); // cost 4 × 100 + 400 + 2 × 1 = 802
    // Exactly three entries fit, so the fourth has to push one out.
    RestorationCache cache(3 * 802);
    RestorationSettings s = on();
    const auto put = [&](const char* name) { cache.restore(name, 0, 10, 10, image.pixels, image.mask, s, {}); };
    put("a");
    put("b");
    put("c");
    put("a"); // a is now the most recent; b the oldest
    put("d");
    RestorationStatistics stats = cache.snapshot();
    // Storing d removed b, since the second put of a had made b the least recently used.
    EXPECT_EQ(stats.evictions, 1u);
    EXPECT_EQ(stats.entries, 3u);
    EXPECT_EQ(stats.bytesUsed, 3u * 802);
    put("a");
    put("c");
    put("d");
    // One hit came from the earlier repeat of a, and a, c and d add three. That shows b was the
    // one removed.
    EXPECT_EQ(cache.snapshot().hits, 4u);
    put("b");
    // The misses are a, b, c and d once each and now b again. Storing b pushes out a, which is the
    // second eviction.
    EXPECT_EQ(cache.snapshot().misses, 5u);

    // Lowering the budget evicts at once and does not wait for the next restore: two of the three
    // entries go, which brings the evictions to 4.
    cache.setBudget(802);
    stats = cache.snapshot();
    EXPECT_EQ(stats.entries, 1u);
    EXPECT_EQ(stats.bytesUsed, 802u);
    EXPECT_EQ(stats.evictions, 4u);
    EXPECT_EQ(stats.budget, 802u);

    // Over the budget: returned, not cached, a miss again next time.
    RestorationCache small(801);
    // The entry would cost 802, one more than the budget, yet the caller still gets a complete
    // frame both times.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(small.restore("x", 0, 10, 10, image.pixels, image.mask, s, {})->width, 10);
    EXPECT_EQ(small.snapshot().misses, 2u);
    EXPECT_EQ(small.snapshot().entries, 0u);
    EXPECT_EQ(small.snapshot().bytesUsed, 0u);
}

TEST(RestorationTest, StatisticsLine) {
    // Eight different values in the order of the fields, so two swapped fields would show in the
    // text. The 3 belongs to evictions, which the line does not print.
    RestorationStatistics s{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(restorationStatisticsLine(s),
              "Restoration cache hits=1 misses=2 entries=8 bytes=6 budget=7 temporalFrames=4 temporalPixels=5");
}

TEST(RestorationTest, TemporalStageReducesFlickerAndCachesTheSpatialResultApart) {
    const TemporalFixture f;
    RestorationCache cache(64u << 20);
    RestorationSettings s = on();
    s.temporal = true;
    const auto frame = cache.restore("a", 0, f.current.width, f.current.height, f.current.pixels, f.current.mask, s, f.both());
    EXPECT_GT(frame->changedPixels, 0);
    EXPECT_GT(frame->acceptedBlocks, 0);
    EXPECT_GT(frame->rejectedBlocks, 0);
    std::int32_t differing = 0;
    const std::vector<std::uint32_t> spatial = spatialOnly(f.current, s);
    // Adds 0 or 1 per pixel. The sum must equal changedPixels, so that figure counts differences
    // from the spatial result and not from the source image.
    for (std::size_t i = 0; i < spatial.size(); ++i) differing += spatial[i] != frame->pixels[i];
    EXPECT_EQ(differing, frame->changedPixels);
    RestorationStatistics stats = cache.snapshot();
    // One restore call gives two misses and two entries, one for the temporal frame and one for
    // the spatial frame beneath it.
    EXPECT_EQ(stats.misses, 2u);
    EXPECT_EQ(stats.entries, 2u);
    EXPECT_EQ(stats.temporalFrames, 1u);
    EXPECT_EQ(stats.temporalPixels, static_cast<std::uint64_t>(frame->changedPixels));

    // The spatial entry's key holds the temporal strength, so a new strength restores it again.
    s.temporalStrength = 20;
    cache.restore("a", 0, f.current.width, f.current.height, f.current.pixels, f.current.mask, s, f.both());
    // Neither the temporal nor the spatial entry matches the new strength, so two more misses are
    // added.
    EXPECT_EQ(cache.snapshot().misses, 4u);
    // Switching the temporal option off finds the spatial entry of the same strength.
    s.temporal = false;
    cache.restore("a", 0, f.current.width, f.current.height, f.current.pixels, f.current.mask, s, f.both());
    // temporalStrength is still 20, so the spatial entry stored by the previous call fits. The
    // neighbours passed along play no part.
    EXPECT_EQ(cache.snapshot().hits, 1u);
}

// Zero spatial strengths alone return the source unchanged, but that shortcut must not skip the
// temporal stage. A difference from the source here can only come from the neighbours.
TEST(RestorationTest, TemporalStageRunsEvenWithEverySpatialStrengthZero) {
    const TemporalFixture f;
    RestorationCache cache(64u << 20);
    RestorationSettings s = on();
    s.deblock = s.chroma = s.detail = 0;
    s.temporal = true;
    s.temporalStrength = 50;
    const auto frame = cache.restore("a", 0, f.current.width, f.current.height, f.current.pixels, f.current.mask, s, f.both());
    EXPECT_GT(frame->changedPixels, 0);
    EXPECT_NE(frame->pixels, f.current.pixels);
}

TEST(RestorationTest, TemporalStageNeedsTwoDistinctAlignedNeighbours) {
    const TemporalFixture f;
    // Starts from two usable neighbours and spoils one condition, so each case below tests that
    // condition by itself.
    const auto withChange = [&](auto change) {
        std::vector<TemporalNeighbor> n = f.both();
        change(n);
        return n;
    };
    ArtworkImage sparse = f.next; // only 7 opaque samples on the 4-pixel grid line up
    std::fill(sparse.mask.begin(), sparse.mask.end(), 0);
    // Sets mask samples at x = 60, 64, up to 84 and y between 64 and 76, all of them multiples of
    // 4 so that they lie on the sampling grid. Seven are too few for the neighbour to be used.
    for (int k = 0; k < 7; ++k) sparse.mask[static_cast<std::size_t>((64 + 4 * (k % 4)) * sparse.width + 60 + 4 * k)] = 1;
    struct Case {
        const char* what;
        std::vector<TemporalNeighbor> neighbours;
    };
    const std::vector<Case> cases{
        {"same frame index", withChange([](auto& n) { n[1].frameIndex = n[0].frameIndex; })},
        {"identical neighbours", withChange([&](auto& n) { n[1] = neighbourOf(f.previous, 2); })},
        {"neighbour equals current", withChange([&](auto& n) { n[0] = neighbourOf(f.current, 1); })},
        {"not valid", withChange([](auto& n) { n[1].valid = false; })},
        {"too far", withChange([](auto& n) { n[0].distance = 4; })},
        {"no distance", withChange([](auto& n) { n[0].distance = 0; })},
        {"misaligned", withChange([](auto& n) { n[1].dx = 60; })},
        {"seven samples", withChange([&](auto& n) { n[1] = neighbourOf(sparse, 2); })},
        {"one neighbour", withChange([](auto& n) { n.pop_back(); })},
        {"current frame among them", withChange([](auto& n) { n[0].frameIndex = 0; })}};
    RestorationSettings s = on();
    s.temporal = true;
    s.temporalStrength = 50;
    // Uses the same strengths as the cases below, so a temporal stage that does not run must give
    // exactly these pixels.
    const std::vector<std::uint32_t> spatial = spatialOnly(f.current, s);
    for (const Case& c : cases) {
        RestorationCache cache(64u << 20);
        RestorationSettings settings = s;
        const auto frame = cache.restore("a", 0, f.current.width, f.current.height, f.current.pixels, f.current.mask, settings, c.neighbours);
        // An unsuitable neighbour is not an error: restore does not throw, falls back to the
        // spatial result, and the frame is not counted as temporal.
        EXPECT_EQ(frame->changedPixels, 0) << c.what;
        EXPECT_EQ(frame->pixels, spatial) << c.what;
        EXPECT_EQ(cache.snapshot().temporalFrames, 0u) << c.what;
    }
}

TEST(RestorationTest, MatchBlockFindsTheShiftBothWays) {
    const ArtworkImage image = makeArtwork(64, 64, 9);
    std::vector<std::uint32_t> shifted(image.pixels.size());
    // Moves the picture one pixel to the right; max repeats column 0 at the left border, where
    // there is no source pixel.
    for (std::int32_t y = 0; y < 64; ++y)
        for (std::int32_t x = 0; x < 64; ++x) shifted[static_cast<std::size_t>(y * 64 + x)] = image.pixels[static_cast<std::size_t>(y * 64 + std::max(0, x - 1))];
    const auto a = restoration::convertImage(64, 64, image.pixels, {});
    const auto b = restoration::convertImage(64, 64, shifted, {});
    const restoration::BlockMatch same = restoration::matchBlock(a, a, 0, 0, 24, 24);
    EXPECT_EQ(same.mx, 0);
    EXPECT_EQ(same.my, 0);
    EXPECT_GT(same.score, 0.9f);
    const restoration::BlockMatch moved = restoration::matchBlock(a, b, 0, 0, 24, 24);
    // The block at x = 24 in a is found at x = 25 in b, so the motion points from the first image
    // to the second.
    EXPECT_EQ(moved.mx, 1);
    EXPECT_EQ(moved.my, 0);
    EXPECT_GT(moved.score, 0.1f);
    // Starts from column 25, where the content of column 24 has moved, and therefore has to find
    // the step back as -1.
    const restoration::BlockMatch back = restoration::matchBlock(b, a, 0, 0, 25, 24);
    EXPECT_EQ(back.mx, -1);
    // Outside the image there is nothing to match.
    EXPECT_EQ(restoration::matchBlock(a, b, 200, 0, 24, 24).score, 0.0f);
}

TEST(RestorationTest, AnalysisInteriorRingsAndFlatAreas) {
    std::vector<std::uint32_t> flat(12 * 12, 0xFF806040u);
    std::vector<std::uint8_t> mask(12 * 12, 0);
    // The opaque area is the square from 2 to 9 on both axes, with a transparent border two pixels
    // wide around it.
    for (std::int32_t y = 2; y < 10; ++y)
        for (std::int32_t x = 2; x < 10; ++x) mask[static_cast<std::size_t>(y * 12 + x)] = 1;
    const auto image = restoration::convertImage(12, 12, flat, mask);
    const auto analysis = restoration::analyzeFrame(image, true);
    const auto at = [&](std::int32_t x, std::int32_t y) { return analysis[static_cast<std::size_t>(y * 12 + x)]; };
    // Interior grows by ring: the outermost opaque pixels get 0, the next ring 0.5, and from the
    // third ring on it is 1. Row 5 is far enough from the top and bottom that only the distance to
    // the left edge counts.
    EXPECT_EQ(at(2, 5).interior, 0.0f);
    EXPECT_EQ(at(3, 5).interior, 0.5f);
    EXPECT_EQ(at(4, 5).interior, 1.0f);
    EXPECT_EQ(at(0, 0).interior, 1.0f); // transparent
    // In a single-coloured area there is nothing to measure, so texture, noise and blotch must be
    // exactly 0 and the guided value must equal the plain one.
    EXPECT_EQ(at(5, 5).texture, 0.0f);
    EXPECT_EQ(at(5, 5).chromaNoise, 0.0f);
    EXPECT_EQ(at(5, 5).guidedCb, image.cb[5 * 12 + 5]);
    EXPECT_EQ(at(5, 5).blotch, 0.0f);
}

TEST(RestorationTest, SoftensAFaintBlockEdge) {
    // A flat image with a luma step of 6 between columns 7 and 8: deblocking pulls the two
    // columns toward each other and leaves the rest.
    std::vector<std::uint32_t> pixels(20 * 12);
    // The greys are 100 and 106. The step lies between columns 7 and 8, where two blocks of 8
    // meet.
    for (std::int32_t y = 0; y < 12; ++y)
        for (std::int32_t x = 0; x < 20; ++x) pixels[static_cast<std::size_t>(y * 20 + x)] = x < 8 ? 0xFF646464u : 0xFF6A6A6Au;
    RestorationCache cache(1u << 20);
    RestorationSettings s = on();
    s.deblock = 100;
    // With the other strengths at 0 a change can only come from deblocking.
    s.chroma = s.detail = 0;
    const auto frame = cache.restore("a", 0, 20, 12, pixels, {}, s, {});
    // The picture is grey, so the lowest byte stands for all three colours. Row 5 keeps clear of
    // the top and bottom borders.
    const std::uint32_t left = frame->pixels[5 * 20 + 7] & 0xFF, right = frame->pixels[5 * 20 + 8] & 0xFF;
    EXPECT_GT(left, 0x64u);
    EXPECT_LT(right, 0x6Au);
    // Columns 4 and 14 lie away from the step and must match to the bit, so the smoothing does not
    // spread across the block.
    EXPECT_EQ(frame->pixels[5 * 20 + 4], 0xFF646464u);
    EXPECT_EQ(frame->pixels[5 * 20 + 14], 0xFF6A6A6Au);
}

} // namespace
} // namespace vorn
