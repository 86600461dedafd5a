// Visual effects: step counts, the picture of chosen steps, and the checks before drawing.

#include "game/render/visual_effects.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vorn {
namespace {

constexpr std::int32_t W = 512, H = 384;

struct Pictures {
    std::vector<std::uint32_t> source, target, output;
    Pictures() : source(W * H), target(W * H), output(W * H, 0xDEADu) {
        // Every pixel tells where it came from: the source's high bit clear, the target's set.
        for (std::uint32_t i = 0; i < W * H; ++i) {
            source[i] = i;
            target[i] = 0x800000u | i;
        }
    }
    void render(std::int32_t effect, std::int32_t step) { renderEffectStep(effect, W, H, step, source, target, output); }
    bool fromTarget(std::int32_t x, std::int32_t y) const { return (output[static_cast<std::size_t>(y * W + x)] & 0x800000u) != 0; }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return output[static_cast<std::size_t>(y * W + x)] & 0x7FFFFu; }
};

TEST(VisualEffects, StepCounts) {
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected = {
        {24001, 8},  {24002, 8},  {24003, 6},  {24004, 16}, {24005, 15}, {24006, 15}, {24007, 15},
        {24008, 15}, {24009, 49}, {24010, 15}, {24011, 15}, {24012, 15}, {24013, 15}, {24014, 1}};
    for (const auto& [effect, steps] : expected) EXPECT_EQ(effectSteps(effect, H), steps) << effect;
    EXPECT_EQ(effectSteps(24009, 7), 1);
}

TEST(VisualEffects, StepZeroIsTheSourceForEveryEffect) {
    Pictures p;
    for (std::int32_t effect = 24001; effect <= 24014; ++effect) {
        p.render(effect, 0);
        EXPECT_EQ(p.output, p.source) << effect;
    }
}

TEST(VisualEffects, ChosenStepsShowTheTargetWhereTheyShould) {
    Pictures p;
    p.render(24001, 8); // bw = 264 covers all 512 columns from both sides
    EXPECT_EQ(p.output, p.target);

    p.render(24009, 1); // blinds of 49 rows, two rows each at step 1
    for (std::int32_t y = 0; y < H; ++y) EXPECT_EQ(p.fromTarget(7, y), y % 49 < 2) << y;

    p.render(24005, 15); // slides in from the top: target rows 9.. in output rows 0..374
    EXPECT_TRUE(p.fromTarget(0, 0));
    EXPECT_EQ(p.at(3, 0), static_cast<std::uint32_t>(9 * W + 3));
    EXPECT_EQ(p.at(3, 374), static_cast<std::uint32_t>(383 * W + 3));
    EXPECT_FALSE(p.fromTarget(3, 375));
    EXPECT_EQ(p.at(3, 375), static_cast<std::uint32_t>(375 * W + 3));

    p.render(24008, 1); // from the right: 33 columns of the target's left edge
    EXPECT_FALSE(p.fromTarget(478, 10));
    EXPECT_TRUE(p.fromTarget(479, 10));
    EXPECT_EQ(p.at(479, 10), static_cast<std::uint32_t>(10 * W + 0));

    p.render(24004, 1); // a 34 × 26 rectangle around the centre
    EXPECT_TRUE(p.fromTarget(256 - 17, 192 - 13));
    EXPECT_FALSE(p.fromTarget(256 - 18, 192));
    EXPECT_FALSE(p.fromTarget(256 + 17, 192));

    p.render(24014, 1);
    EXPECT_EQ(p.output, p.target);
    p.render(24012, 99); // held to the last step: 495 columns
    EXPECT_TRUE(p.fromTarget(494, 0));
    EXPECT_FALSE(p.fromTarget(495, 0));
}

TEST(VisualEffects, BadRequestsFailAndLeaveTheOutputAlone) {
    Pictures p;
    const auto failure = [&](std::int32_t effect, std::int32_t width, std::int32_t height, std::size_t sourceSize) {
        std::vector<std::uint32_t> source(sourceSize);
        try {
            renderEffectStep(effect, width, height, 1, source, p.target, p.output);
        } catch (const std::runtime_error& error) {
            return std::string(error.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(failure(24015, W, H, W * H), "invalid visual effect");
    EXPECT_EQ(failure(24000, W, H, W * H), "invalid visual effect");
    EXPECT_EQ(failure(24001, W, H, 1000), "invalid effect canvas");
    EXPECT_EQ(failure(24001, 0, H, W * H), "invalid effect canvas");
    EXPECT_THROW(effectSteps(24001, 0), std::runtime_error);
    for (const std::uint32_t pixel : p.output) ASSERT_EQ(pixel, 0xDEADu);
}

} // namespace
} // namespace vorn
