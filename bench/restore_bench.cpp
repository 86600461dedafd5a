// Artwork restoration: a 128 × 256 character sprite and a full 512 × 384 picture, spatial only
// and with the temporal stage (two neighbouring walk frames), each through a fresh cache so
// every iteration is a cold restoration, as a sprite seen for the first time is at paint time.
//
// Baseline from the same run: a plain 5 × 5 box blur of the same image (three channels, sums
// over the clipped window), printed at the end as a ratio.

#include "bench/ratio_reporter.hpp"
#include "game/present/restoration.hpp"
#include "tests/present/restoration_fixture.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using namespace vorn;
using testing::ArtworkImage;
using testing::makeArtwork;

// All three images must have the same size, because restoreCold describes the neighbours with the
// width and height of the current one.
struct Subject {
    ArtworkImage current, previous, next;
};

// The images are made on first use and kept for the whole run. The callers below pass this as an
// argument, so the making ends before any timed loop starts.
const Subject& sprite() {
    static const Subject s{makeArtwork(128, 256, 3, 0), makeArtwork(128, 256, 3, 1), makeArtwork(128, 256, 3, 2)};
    return s;
}
const Subject& scene() {
    static const Subject s{makeArtwork(512, 384, 11, 0), makeArtwork(512, 384, 11, 1), makeArtwork(512, 384, 11, 2)};
    return s;
}

void setRate(benchmark::State& state, const ArtworkImage& image) {
    // Converting the iteration count first keeps the whole product in double, where it can't
    // overflow an integer. One 128 × 256 image adds 0.032768 to the total, which the rate flag
    // divides by the elapsed time.
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * image.width * image.height / 1e6,
                                                 benchmark::Counter::kIsRate);
}

void restoreCold(benchmark::State& state, const Subject& subject, bool temporal) {
    const ArtworkImage& image = subject.current;
    const std::vector<TemporalNeighbor> neighbours{
        {1, image.width, image.height, 0, 0, 1, subject.previous.pixels, subject.previous.mask, true},
        {2, image.width, image.height, 0, 0, 1, subject.next.pixels, subject.next.mask, true}};
    for (auto _ : state) {
        // A cache kept across iterations could answer the second request, which has the same name
        // and number, from its store. Building and destroying the cache is therefore part of the
        // measured time.
        RestorationCache cache(64u << 20);
        RestorationSettings settings;
        settings.enabled = true;
        settings.temporal = temporal;
        // The temporal setting and the neighbour list switch together: a spatial run gets an empty
        // span. Both arms are spelled as spans so that the conditional has a single type.
        const auto frame = cache.restore("bench", 0, image.width, image.height, image.pixels, image.mask, settings,
                                         temporal ? std::span<const TemporalNeighbor>(neighbours) : std::span<const TemporalNeighbor>());
        benchmark::DoNotOptimize(frame->pixels.data());
    }
    setRate(state, image);
}

// The blur runs in two passes, first sums along each row and then sums of those down each column,
// so an inner pixel takes 10 additions per channel instead of 25. Division waits until the end, so
// rounding happens once; the largest sum, 25 * 255 = 6375, fits easily.
void boxBlur(benchmark::State& state, const Subject& subject) {
    const ArtworkImage& image = subject.current;
    const std::int32_t w = image.width, h = image.height;
    std::vector<std::uint32_t> rows(image.pixels.size() * 3), out(image.pixels.size());
    for (auto _ : state) {
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    std::uint32_t sum = 0;
                    for (std::int32_t k = std::max(0, x - 2); k <= std::min(w - 1, x + 2); ++k)
                        sum += (image.pixels[static_cast<std::size_t>(y * w + k)] >> (8 * c)) & 0xFF;
                    rows[static_cast<std::size_t>(y * w + x) * 3 + c] = sum;
                }
        // This pass needs the row sums complete, because it reads up to two rows below the current
        // one.
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 0; x < w; ++x) {
                std::uint32_t pixel = 0;
                const std::int32_t y0 = std::max(0, y - 2), y1 = std::min(h - 1, y + 2);
                // The divisor is the number of pixels really inside the image: 3 * 3 = 9 at a
                // corner, 25 away from the edges.
                const std::uint32_t count = static_cast<std::uint32_t>((y1 - y0 + 1) * (std::min(w - 1, x + 2) - std::max(0, x - 2) + 1));
                for (int c = 0; c < 3; ++c) {
                    std::uint32_t sum = 0;
                    for (std::int32_t k = y0; k <= y1; ++k) sum += rows[static_cast<std::size_t>(k * w + x) * 3 + c];
                    // An average never exceeds 255, so it stays within its own byte; the top byte
                    // remains zero.
                    pixel |= (sum / count) << (8 * c);
                }
                out[static_cast<std::size_t>(y * w + x)] = pixel;
            }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    setRate(state, image);
}

void BM_BoxBlurSprite(benchmark::State& s) { boxBlur(s, sprite()); }
void BM_RestoreSpriteSpatial(benchmark::State& s) { restoreCold(s, sprite(), false); }
void BM_RestoreSpriteTemporal(benchmark::State& s) { restoreCold(s, sprite(), true); }
void BM_BoxBlurScene(benchmark::State& s) { boxBlur(s, scene()); }
void BM_RestoreSceneSpatial(benchmark::State& s) { restoreCold(s, scene(), false); }
void BM_RestoreSceneTemporal(benchmark::State& s) { restoreCold(s, scene(), true); }
// Times are reported in each benchmark's own unit, so a benchmark and its baseline must use the
// same one for the ratio to hold.
BENCHMARK(BM_BoxBlurSprite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreSpriteSpatial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreSpriteTemporal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoxBlurScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreSceneSpatial)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RestoreSceneTemporal)->Unit(benchmark::kMillisecond);

} // namespace

// Each prefix matches both the Spatial and the Temporal benchmark, so two pairs give four ratio
// lines.
int main(int argc, char** argv) {
    return vorn::bench::runWithRatios(argc, argv,
                                      {{"BM_RestoreSprite", "BM_BoxBlurSprite"}, {"BM_RestoreScene", "BM_BoxBlurScene"}});
}
