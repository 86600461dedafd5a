// World rendering: composing a full frame (flat backdrop, set view with depth, 8 actors at
// mixed depths and 4 props), and the sprite scaler magnifying 4× and reducing to a quarter.
//
// Baselines from the same run: composing against memcpy of one 512 × 384 × 4-byte picture;
// scaling against writing the same number of destination pixels through a plain loop.

#include "game/render/game_frame.hpp"
#include "game/render/sprite_scaler.hpp"
#include "bench/ratio_reporter.hpp"
#include "tests/support/render_world.hpp"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace {

using namespace vorn;
using namespace vorn::testing;

constexpr std::size_t frameBytes = 512 * 384 * 4;

RenderWorld& busyWorld() {
    // Kept to the end of the run, when its game folder is removed with it.
    static const std::unique_ptr<RenderWorld> world = [] {
        RenderWorldLayout layout;
        layout.actors = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"};
        layout.props = {"crate", "lamp", "net", "oar"};
        auto made = std::make_unique<RenderWorld>(layout);
        made->openSet();
        made->openStage();
        const std::int32_t depths[8] = {200, 280, 360, 450, 560, 700, 900, 1200};
        for (int i = 0; i < 8; ++i) made->stand(layout.actors[static_cast<std::size_t>(i)], depths[i], (i - 4) * 60);
        made->standProp("crate", 300, 90);
        made->standProp("lamp", 500, -150);
        made->place("net", 60, 320, 0);
        made->place("oar", 420, 330, 1);
        return made;
    }();
    return *world;
}

void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<std::uint8_t> from(frameBytes, 7), to(frameBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), frameBytes);
        // Without this and the clobber below, the compiler could drop the copy, since nothing else
        // reads the destination.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

void BM_ComposeFullFrame(benchmark::State& state) {
    RenderWorld& world = busyWorld();
    std::size_t regions = 0;
    for (auto _ : state) {
        // The frame is created and destroyed inside the loop, so both costs are timed; the world
        // was fetched before it.
        const GameFrame frame = composeGameFrame(world.host(), nullptr, RestorationSettings{});
        regions = frame.regions.size();
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    // Set once after the loop, this is the region count of the last frame, not a sum over
    // iterations.
    state.counters["regions"] = static_cast<double>(regions);
}
BENCHMARK(BM_ComposeFullFrame);

Sprite benchSprite() {
    const authoring::SpriteImage image = personSprite();
    Sprite sprite;
    sprite.width = 96;
    sprite.height = 192;
    sprite.originX = 48;
    sprite.originY = 192;
    // The person enlarged 8× in storage, so the source has long runs and real outlines.
    for (std::int32_t y = 0; y < 192; ++y)
        for (std::int32_t x = 0; x < 96; ++x) {
            // Each 8 × 8 block repeats one pixel of a source 12 pixels wide: x = 17, y = 9 gives 1
            // * 12 + 2 = 14. The highest index is 23 * 12 + 11 = 287, so image and mask each need
            // at least 288 entries.
            const std::size_t i = static_cast<std::size_t>((y / 8) * 12 + x / 8);
            sprite.pixels.push_back(image.pixels[i]);
            sprite.mask.push_back(image.mask[i]);
        }
    return sprite;
}

void scaleBenchmark(benchmark::State& state, std::int32_t width, std::int32_t height) {
    const Sprite sprite = benchSprite();
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(width) * height);
    ScaleTarget target{0, 0, height, width, {}, {}, {}};
    // The index has no range check, so the bounds given to the target must match the canvas. The
    // callback runs inside the timed draw and is part of the measured cost.
    target.write = [&](std::int32_t x, std::int32_t y, std::uint8_t value) {
        canvas[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = value;
    };
    for (auto _ : state) {
        // The position is the sprite's origin (48, 192) scaled to the destination: at 384 × 768 it
        // becomes (192, 768).
        drawScaledSprite(sprite, width / 2, height, width, height, false, target);
        benchmark::DoNotOptimize(canvas.data());
    }
    // The rate counts the whole destination rectangle, 294,912 pixels per iteration at 384 × 768,
    // whether or not every pixel was written.
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(width) * height * static_cast<double>(state.iterations()) / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void BM_ScaleSpriteQuadruple(benchmark::State& state) { scaleBenchmark(state, 384, 768); }
BENCHMARK(BM_ScaleSpriteQuadruple);

void BM_ScaleSpriteQuarter(benchmark::State& state) { scaleBenchmark(state, 24, 48); }
BENCHMARK(BM_ScaleSpriteQuarter);

// The same destination pixels written by a plain loop: what scaling costs beyond the writes.
void plainFill(benchmark::State& state, std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(width) * height);
    for (auto _ : state) {
        // The value changes from pixel to pixel, so the loop can't be reduced to a constant fill.
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                canvas[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
                    static_cast<std::uint8_t>(x ^ y);
        benchmark::DoNotOptimize(canvas.data());
        benchmark::ClobberMemory();
    }
}
void BM_PlainFillQuadruple(benchmark::State& state) { plainFill(state, 384, 768); }
BENCHMARK(BM_PlainFillQuadruple);
void BM_PlainFillQuarter(benchmark::State& state) { plainFill(state, 24, 48); }
BENCHMARK(BM_PlainFillQuarter);

} // namespace

// These strings are matched as prefixes of the registered names, so renaming a benchmark means
// changing them too. A pair whose baseline did not run, for instance because of a filter, prints
// nothing.
int main(int argc, char** argv) {
    return vorn::bench::runWithRatios(argc, argv,
                                      {{"BM_ComposeFullFrame", "BM_MemcpyFrame"},
                                       {"BM_ScaleSpriteQuadruple", "BM_PlainFillQuadruple"},
                                       {"BM_ScaleSpriteQuarter", "BM_PlainFillQuarter"}});
}
