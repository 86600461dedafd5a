// Transitions drawn step by step into the canvas, palette fades and the 32-bit image, with
// golden pictures for one transition and one fade.

#include "tests/movie/movie_test_support.hpp"
#include "tools/authoring/sample_pictures.hpp"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <chrono>
#include <filesystem>

namespace vorn {
namespace {

using namespace authoring;
using testing::fullFrame;
using testing::patternPicture;
using testing::patternSegment;
using testing::PlayedMovie;

constexpr std::int32_t W = 16, H = 8;

struct Copy {
    std::int32_t sourceTop, sourceLeft, targetTop, targetLeft, rows, columns;
};

// The canvas expected after the given copies of picture `seed` onto an empty canvas.
std::vector<std::uint8_t> expectedCanvas(int seed, const std::vector<Copy>& copies) {
    const IndexedFrame picture = patternPicture(W, H, seed);
    std::vector<std::uint8_t> canvas(W * H, 0);
    for (const Copy& c : copies)
        for (std::int32_t i = 0; i < c.rows; ++i)
            for (std::int32_t j = 0; j < c.columns; ++j)
                canvas[static_cast<std::size_t>((c.targetTop + i) * W + c.targetLeft + j)] =
                    picture.pixels[static_cast<std::size_t>((c.sourceTop + i) * W + c.sourceLeft + j)];
    return canvas;
}

// One frame of picture 1 (seed 0) with the given transition, update rectangle and hold time.
PlayedMovie transitionMovie(std::int16_t transition, MovieRectangleDesign update, std::uint32_t hold) {
    MovieSegmentDesign s = patternSegment(W, H, 1);
    s.rate = 1;
    s.frames = {fullFrame(s, 1, transition)};
    s.frames[0].update = update;
    s.frames[0].duration = hold;
    return PlayedMovie({s});
}

TEST(MovieTransition, IntermediateCanvases) {
    struct Case {
        const char* name;
        std::int16_t transition;
        MovieRectangleDesign update;
        std::uint32_t hold;
        std::uint64_t elapsed;
        std::vector<Copy> copies;
    };
    const MovieRectangleDesign all{0, 0, H, W};
    const Case cases[] = {
        // rf = 8 / 4 + 1 = 3 rows a step
        {"wipe down, first step", 8, all, 4, 0, {{0, 0, 0, 0, 3, W}}},
        {"wipe down, second step", 8, all, 4, 1, {{0, 0, 0, 0, 6, W}}},
        {"wipe up", 9, all, 4, 1, {{2, 0, 2, 0, 6, W}}},
        // cs = 16 / 10 + 1 = 2 columns a step from each side
        {"columns closing in", 0, all, 4, 1, {{0, 0, 0, 0, H, 4}, {0, 12, 0, 12, H, 4}}},
        {"columns opening out", 1, all, 4, 0, {{0, 6, 0, 6, H, 4}}},
        // slide from the top: the bottom rows of the picture arrive first at the top
        {"slide from the top", 4, all, 4, 0, {{5, 0, 0, 0, 3, W}}},
        {"slide from the top, second step", 4, all, 4, 1, {{2, 0, 0, 0, 6, W}}},
        // cf = 16 / 4 + 1 = 5: the right columns of the picture arrive first at the left
        {"slide from the left", 6, all, 4, 0, {{0, 11, 0, 0, H, 5}}},
        // blinds every h + 1 = 4 rows, w rows tall
        {"blinds", 12, all, 3, 1, {{0, 0, 0, 0, 2, W}, {4, 0, 4, 0, 2, W}}},
        // rf = 4 / 2 + 1 = 3: the second step reaches rows 6 and 7, below the rectangle
        {"wipe past the update rectangle", 8, {2, 2, 6, 6}, 2, 1, {{2, 2, 2, 2, 6, 4}}},
        // a cut copies the rectangle at once, whatever the hold
        {"cut", 16, {1, 3, 5, 9}, 50, 0, {{1, 3, 1, 3, 4, 6}}},
        {"hold time reached", 0, {1, 3, 5, 9}, 4, 4, {{1, 3, 1, 3, 4, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayedMovie m = transitionMovie(c.transition, c.update, c.hold);
        m.player.resume(1000, 0, 0);
        m.player.tick(1000 + c.elapsed, false);
        EXPECT_EQ(m.player.canvas(), expectedCanvas(0, c.copies));
    }
}

// A hold time of 2^31 − 1 makes the column stride divisor 2h + 2 = 2^32: it must not wrap to 0.
TEST(MovieTransition, LongestHoldTimeStillDrawsSteps) {
    {
        PlayedMovie m = transitionMovie(0, {0, 0, H, W}, 0x7FFFFFFFu);
        m.player.resume(0, 0, 0);
        m.player.tick(1, false);
        EXPECT_EQ(m.player.canvas(), expectedCanvas(0, {{0, 0, 0, 0, H, 2}, {0, 14, 0, 14, H, 2}}));
    }
    {
        PlayedMovie m = transitionMovie(2, {0, 0, H, W}, 0x7FFFFFFFu);
        m.player.resume(0, 0, 0);
        EXPECT_EQ(m.player.canvas(),
                  expectedCanvas(0, {{0, 0, 0, 0, 1, W}, {7, 0, 7, 0, 1, W}, {0, 15, 0, 15, H, 1}, {0, 0, 0, 0, H, 1}}));
    }
}

// A clock that jumps ahead draws the same canvas as ticking through every step, and does
// so without walking billions of steps.
TEST(MovieTransition, LateClockDrawsWhatEveryTickWouldHave) {
    for (std::int16_t transition = 0; transition <= 12; ++transition) {
        SCOPED_TRACE(transition);
        const MovieRectangleDesign update{-3, -5, 11, 20};
        for (std::uint64_t target : {std::uint64_t{37}, std::uint64_t{250}}) {
            PlayedMovie stepped = transitionMovie(transition, update, 400);
            PlayedMovie jumped = transitionMovie(transition, update, 400);
            stepped.player.resume(0, 0, 0);
            jumped.player.resume(0, 0, 0);
            for (std::uint64_t clock = 1; clock <= target; ++clock) stepped.player.tick(clock, false);
            jumped.player.tick(target, false);
            EXPECT_EQ(jumped.player.canvas(), stepped.player.canvas());
        }
        PlayedMovie stepped = transitionMovie(transition, update, 0x7FFFFFFFu);
        PlayedMovie jumped = transitionMovie(transition, update, 0x7FFFFFFFu);
        stepped.player.resume(0, 0, 0);
        jumped.player.resume(0, 0, 0);
        for (std::uint64_t clock = 1; clock <= 80; ++clock) stepped.player.tick(clock, false);
        const auto start = std::chrono::steady_clock::now();
        jumped.player.tick(0x7FFFFFFEu, false);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(jumped.player.canvas(), stepped.player.canvas());
    }
}

MovieSegmentDesign fadeSegment(std::vector<std::int16_t> transitions) {
    MovieSegmentDesign s = patternSegment(W, H, 1);
    s.rate = 1;
    for (std::int16_t t : transitions) {
        s.frames.push_back(fullFrame(s, 1, t));
        s.frames.back().duration = 10;
    }
    testing::linkFrames(s);
    return s;
}

TEST(MovieFade, FromBlackStartsAtOneNinthAndEndsFull) {
    const MovieSegmentDesign design = fadeSegment({18});
    PlayedMovie m({design});
    m.player.resume(0, 0, 0);
    const MovieSegment& segment = m.movie->segments[0];
    struct Step {
        std::uint64_t clock, numerator;
    };
    for (const Step step : {Step{0, 1}, Step{1, 1}, Step{5, 5}, Step{8, 8}, Step{9, 9}}) {
        SCOPED_TRACE(step.clock);
        m.player.tick(step.clock, false);
        const auto& palette = m.player.palette();
        for (std::size_t k = 1; k < 255; ++k) {
            EXPECT_EQ(palette[k].red, segment.palette[k].red * step.numerator / 9);
            EXPECT_EQ(palette[k].green, segment.palette[k].green * step.numerator / 9);
            EXPECT_EQ(palette[k].blue, segment.palette[k].blue * step.numerator / 9);
        }
        EXPECT_EQ(palette[0].red + palette[0].green + palette[0].blue, 0);
        EXPECT_EQ(palette[255].red & palette[255].green & palette[255].blue, 65535);
    }
}

TEST(MovieFade, ToBlackStaysBlackForLaterCutsOfTheSegment) {
    PlayedMovie m({fadeSegment({16, 17, 16})});
    m.player.resume(0, 0, 0); // the cut takes the segment palette over
    const MovieSegment& segment = m.movie->segments[0];
    m.player.tick(10, false);
    ASSERT_EQ(m.player.frame(), 1u);
    m.player.tick(14, false);
    EXPECT_EQ(m.player.palette()[100].green, segment.palette[100].green - segment.palette[100].green * 4 / 9);
    m.player.tick(19, false);
    EXPECT_EQ(m.player.palette()[100].green, 0);
    m.player.tick(20, false);
    ASSERT_EQ(m.player.frame(), 2u);
    EXPECT_EQ(m.player.palette()[100].green, 0);
    EXPECT_EQ(m.player.palette()[255].green, 65535);
    EXPECT_EQ(m.player.image()[5], 0u); // pattern pixel 6 through a black palette
}

TEST(MovieFade, FirstCutOfASegmentTakesThePaletteOver) {
    PlayedMovie m({fadeSegment({17, 16})});
    m.player.resume(0, 0, 0);
    m.player.tick(9, false);
    EXPECT_EQ(m.player.palette()[100].green, 0);
    m.player.tick(10, false);
    EXPECT_EQ(m.player.palette()[100].green, m.movie->segments[0].palette[100].green);
}

TEST(MovieImage, CanvasThroughThePalette) {
    MovieSegmentDesign s = patternSegment(W, H, 1);
    s.palette[1] = {0x12FF, 0xABCD, 0xFF01};
    s.frames = {fullFrame(s, 1)};
    PlayedMovie m({s});
    m.player.resume(0, 0, 0);
    const auto& canvas = m.player.canvas();
    const auto& image = m.player.image();
    ASSERT_EQ(image.size(), canvas.size());
    for (std::size_t i = 0; i < canvas.size(); ++i) {
        const MovieColour& c = m.movie->segments[0].palette[canvas[i]];
        EXPECT_EQ(image[i], (static_cast<std::uint32_t>(c.red / 256) << 16) + (c.green & 0xFF00u) + c.blue / 256u);
    }
    EXPECT_EQ(image[0], 0x12ABFFu); // canvas[0] is index 1
}

// Golden pictures: a box opening over an earlier picture, and a fade from black under way.
// On a difference the actual picture is written to the temp folder to be looked at.
void expectGolden(const MoviePlayer& player, const std::string& name) {
    std::vector<std::uint8_t> rgb;
    for (std::uint32_t pixel : player.image())
        for (int shift : {16, 8, 0}) rgb.push_back(static_cast<std::uint8_t>(pixel >> shift));
    const std::filesystem::path golden = std::filesystem::path(__FILE__).parent_path() / "golden" / (name + ".png");
    int width = 0, height = 0, channels = 0;
    stbi_uc* pixels = stbi_load(golden.string().c_str(), &width, &height, &channels, 3);
    const bool same = pixels && width == player.width() && height == player.height() &&
                      std::equal(rgb.begin(), rgb.end(), pixels);
    stbi_image_free(pixels);
    if (same) return;
    const std::filesystem::path actual = std::filesystem::temp_directory_path() / (name + ".actual.png");
    stbi_write_png(actual.string().c_str(), player.width(), player.height(), 3, rgb.data(), player.width() * 3);
    ADD_FAILURE() << "picture differs from " << golden << "; actual written to " << actual;
}

MovieSegmentDesign sceneSegment(std::int16_t transition) {
    MovieSegmentDesign s;
    s.width = 64;
    s.height = 48;
    s.rate = 1;
    for (std::size_t k = 0; k < 256; ++k) {
        const auto v = static_cast<std::uint16_t>(k);
        s.palette[k] = {static_cast<std::uint16_t>(v * 180 + 9000), static_cast<std::uint16_t>(v * 240),
                        static_cast<std::uint16_t>(65535 - v * 150)};
    }
    s.attachments = {encodeFrame(makeScenePicture(64, 48, 11, false)), encodeFrame(makeScenePicture(64, 48, 29, false))};
    s.frames = {fullFrame(s, 1), fullFrame(s, 2, transition)};
    s.frames[1].duration = 10;
    return s;
}

TEST(MovieGolden, BoxOpeningFromTheCentre) {
    PlayedMovie m({sceneSegment(3)});
    m.player.resume(0, 0, 1);
    m.player.tick(2, false);
    expectGolden(m.player, "box-transition-step-2");
}

TEST(MovieGolden, FadeFromBlackUnderWay) {
    PlayedMovie m({sceneSegment(18)});
    m.player.resume(0, 0, 1);
    m.player.tick(3, false);
    expectGolden(m.player, "fade-from-black-tick-3");
}

} // namespace
} // namespace vorn
