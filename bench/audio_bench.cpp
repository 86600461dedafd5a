// Sound decoding and theme building, each against memcpy of the same output bytes.

#include "bench/ratio_reporter.hpp"
#include "game/audio/theme_builder.hpp"
#include "game/formats/sound_clip.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <cmath>
#include <cstring>

namespace {

// Ten seconds of music-like sound at 22050 Hz: two tones, a little noise, some silence.
std::vector<std::int16_t> musicLike(std::size_t count) {
    std::vector<std::int16_t> samples(count);
    std::uint32_t seed = 5;
    for (std::size_t i = 0; i < count; ++i) {
        // The seed is fixed and unsigned overflow wraps, so every call yields the same noise and
        // runs stay comparable.
        seed = seed * 1103515245u + 12345u;
        const double t = static_cast<double>(i);
        // The conditional covers the whole sum, so the first 2000 of every 20000 samples are exact
        // zeros without noise. Elsewhere the noise spans -256 to 255, which keeps the value within
        // about ±13256, inside the 16-bit range the cast below needs.
        const double value = (i % 20000 < 2000) ? 0 : 8000 * std::sin(t * 0.031) + 5000 * std::sin(t * 0.0077) +
                                                            static_cast<double>((seed >> 16) % 512) - 256;
        samples[i] = static_cast<std::int16_t>(value);
    }
    return samples;
}

const std::vector<std::int16_t>& source() {
    // Built on the first call and shared afterwards; 220500 samples are 10 s at 22050 Hz.
    static const auto samples = musicLike(220500);
    return samples;
}

void BM_MemcpySamples(benchmark::State& state) {
    const auto& samples = source();
    std::vector<std::int16_t> copy(samples.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), samples.data(), samples.size() * 2);
        benchmark::DoNotOptimize(copy.data());
    }
    // Counting samples, as the decoders do, makes the items-per-second figures directly
    // comparable.
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(samples.size()));
}
BENCHMARK(BM_MemcpySamples);

void decodeBenchmark(benchmark::State& state, int codec) {
    // Encoding happens once, before the loop, so only decoding is timed.
    const auto record = vorn::authoring::writeSound(source(), 22050, codec);
    for (auto _ : state) {
        // Each pass makes and destroys its own clip, so that cost is in the figure, while the
        // memcpy baseline reuses one buffer.
        vorn::SoundClip clip = vorn::decodeSound({record.data(), record.size()});
        benchmark::DoNotOptimize(clip.samples.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(source().size()));
}
void BM_DecodeRunDelta8(benchmark::State& state) { decodeBenchmark(state, 1); }
void BM_DecodeDelta16(benchmark::State& state) { decodeBenchmark(state, 2); }
BENCHMARK(BM_DecodeRunDelta8);
BENCHMARK(BM_DecodeDelta16);

// A 64-chunk playlist: half the chunks at 11025 Hz, half at 22050 Hz, 1 s each.
std::vector<vorn::SoundClip> themeChunks() {
    std::vector<vorn::SoundClip> chunks;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t rate = i % 2 ? 22050 : 11025;
        // A chunk holds as many samples as its rate, hence one second. The noise restarts on every
        // call, so chunks of equal rate are identical.
        chunks.push_back({rate, musicLike(rate)});
    }
    return chunks;
}

void BM_MemcpyTheme(benchmark::State& state) {
    // One second per chunk at 22050 Hz gives 64 × 22050 = 1,411,200 samples; the 11025 Hz chunks
    // count at twice their stored length.
    const std::size_t count = 64 * 22050;
    std::vector<std::int16_t> from(count, 1), to(count);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), count * 2);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(count));
}
BENCHMARK(BM_MemcpyTheme);

void BM_BuildTheme64(benchmark::State& state) {
    const auto chunks = themeChunks();
    for (auto _ : state) {
        vorn::SoundClip theme = vorn::joinThemeChunks(chunks);
        benchmark::DoNotOptimize(theme.samples.data());
    }
    state.SetItemsProcessed(state.iterations() * 64 * 22050);
}
BENCHMARK(BM_BuildTheme64);

} // namespace

int main(int argc, char** argv) {
    // Each pair puts a benchmark before its baseline, by registered name, so renaming a function
    // means changing its string here too.
    return vorn::bench::runWithRatios(argc, argv,
                                      {{"BM_DecodeRunDelta8", "BM_MemcpySamples"},
                                       {"BM_DecodeDelta16", "BM_MemcpySamples"},
                                       {"BM_BuildTheme64", "BM_MemcpyTheme"}});
}
