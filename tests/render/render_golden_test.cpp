// Golden pictures of the world: a flat with buttons, a set with figures at two depths partly
// hidden by scenery, a magnified figure with sloping edges, a walking picture seen through
// the motion camera, the scaler's two kept quirks, and every visual effect at its first,
// middle and last step. On a difference the actual picture is written beside the golden one
// as NAME.actual.png, to be looked at (and copied over the golden when it is right).

#include "game/formats/frame_stream.hpp"
#include "game/render/game_frame.hpp"
#include "game/render/sprite_scaler.hpp"
#include "game/render/visual_effects.hpp"
#include "tests/support/render_world.hpp"

#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <filesystem>

namespace vorn::testing {
namespace {

void expectGolden(const std::string& name, std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const std::uint32_t pixel : pixels)
        for (const int shift : {16, 8, 0}) rgb.push_back(static_cast<std::uint8_t>(pixel >> shift));
    const std::filesystem::path folder = std::filesystem::path(__FILE__).parent_path() / "golden";
    const std::filesystem::path golden = folder / (name + ".png");
    int goldenWidth = 0, goldenHeight = 0, channels = 0;
    stbi_uc* expected = stbi_load(golden.string().c_str(), &goldenWidth, &goldenHeight, &channels, 3);
    const bool same = expected != nullptr && goldenWidth == width && goldenHeight == height &&
                      std::equal(rgb.begin(), rgb.end(), expected);
    stbi_image_free(expected);
    if (same) return;
    const std::filesystem::path actual = folder / (name + ".actual.png");
    stbi_write_png(actual.string().c_str(), width, height, 3, rgb.data(), width * 3);
    ADD_FAILURE() << "picture differs from " << golden << "; actual written to " << actual;
}

void expectFrameGolden(const std::string& name, const GameHost& host) {
    const GameFrame frame = composeGameFrame(host, nullptr, RestorationSettings{});
    expectGolden(name, frame.width, frame.height, frame.pixels);
}

TEST(RenderGoldens, FlatWithButtonsAndAFlatProp) {
    RenderWorld world;
    world.openStage();
    world.place("crate", 200, 320, 0);
    expectFrameGolden("flat-with-buttons", world.host());
}

TEST(RenderGoldens, TwoActorsAtDifferentDepthsBehindScenery) {
    RenderWorld world;
    world.openSet();
    world.openStage();
    world.stand("ann", 310, -40);
    world.stand("bob", 620, 168);
    world.stand("cal", 1000, 400).facing = 128;
    expectFrameGolden("set-actors-depth", world.host());
}

TEST(RenderGoldens, MagnifiedActorWithSlopingEdges) {
    RenderWorld world({{"wedge"}});
    world.openSet();
    world.stand("wedge", 100, 0).z = 80;
    expectFrameGolden("magnified-actor", world.host());
}

TEST(RenderGoldens, WalkFrameThroughTheMotionCamera) {
    RenderWorld world;
    world.openSet();
    world.stand("ann", 310, 0);
    world.stand("bob", 620, 168);
    FrameBuffer walking;
    const std::vector<std::uint8_t> record = authoring::encodeFrame(harbourView(250));
    decodeFrame(walking, ResourceBytes{record.data(), record.size()});
    world.host().motionFrame = walking;
    world.host().cameraOverride = CameraOverride{60, 128, 8};
    expectFrameGolden("walk-camera-override", world.host());
}

// A sprite of distinct columns and its scaled picture below it, each pixel shown 8 × 8.
void expectScalerGolden(const std::string& name, std::int32_t width, std::int32_t drawnWidth) {
    Sprite sprite;
    sprite.width = width;
    sprite.height = 1;
    for (std::int32_t x = 0; x < width; ++x) {
        sprite.pixels.push_back(static_cast<std::uint8_t>(x + 1));
        sprite.mask.push_back(1);
    }
    const std::int32_t columns = std::max(width, drawnWidth) + 2;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(columns * 3), 0);
    for (std::int32_t x = 0; x < width; ++x) canvas[static_cast<std::size_t>(1 + x)] = sprite.pixels[static_cast<std::size_t>(x)];
    ScaleTarget target{0, 0, 3, columns, {}, {}, {}};
    target.write = [&](std::int32_t x, std::int32_t y, std::uint8_t value) { canvas[static_cast<std::size_t>(y * columns + x)] = value; };
    drawScaledSprite(sprite, 1, 2, drawnWidth, 1, false, target);
    const std::uint32_t colours[] = {0x202020, 0xE04040, 0x40C040, 0x4060E0, 0xE0C040};
    std::vector<std::uint32_t> pixels;
    for (std::int32_t y = 0; y < 3 * 8; ++y)
        for (std::int32_t x = 0; x < columns * 8; ++x)
            pixels.push_back(colours[canvas[static_cast<std::size_t>((y / 8) * columns + x / 8)] % 5]);
    expectGolden(name, columns * 8, 24, pixels);
}

TEST(RenderGoldens, ScalerQuirksKeptFromTheGame) {
    // Top row the stored columns, bottom row the scaled ones: 3 × 1 at stored size shows
    // red, red, green; one pixel widened to five in an unmagnified row stays one pixel.
    expectScalerGolden("scaler-stored-size-3x1", 3, 3);
    expectScalerGolden("scaler-widened-1x1-to-5x1", 1, 5);
}

// Source: dark stripes; target: a light checkerboard. First, middle and last step side by side.
TEST(RenderGoldens, VisualEffectsFirstMiddleAndLastStep) {
    constexpr std::int32_t W = 64, H = 48;
    std::vector<std::uint32_t> source(W * H), target(W * H), output(W * H);
    for (std::int32_t y = 0; y < H; ++y)
        for (std::int32_t x = 0; x < W; ++x) {
            source[static_cast<std::size_t>(y * W + x)] = (y / 4) % 2 ? 0x203050 : 0x102030 + static_cast<std::uint32_t>(x);
            target[static_cast<std::size_t>(y * W + x)] = ((x / 8) + (y / 8)) % 2 ? 0xF0E0A0 : 0xC0D0F0 - static_cast<std::uint32_t>(y);
        }
    for (std::int32_t effect = firstVisualEffect; effect <= lastVisualEffect; ++effect) {
        const std::int32_t steps = effectSteps(effect, H);
        const std::int32_t shown[3] = {1, (steps + 1) / 2, steps};
        std::vector<std::uint32_t> strip(static_cast<std::size_t>((3 * W + 4) * H), 0xFFFFFF);
        for (int panel = 0; panel < 3; ++panel) {
            renderEffectStep(effect, W, H, shown[panel], source, target, output);
            for (std::int32_t y = 0; y < H; ++y)
                for (std::int32_t x = 0; x < W; ++x)
                    strip[static_cast<std::size_t>(y * (3 * W + 4) + panel * (W + 2) + x)] = output[static_cast<std::size_t>(y * W + x)];
        }
        expectGolden("effect-" + std::to_string(effect), 3 * W + 4, H, strip);
    }
}

} // namespace
} // namespace vorn::testing
