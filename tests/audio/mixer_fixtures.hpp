#pragma once
// Sound banks built in memory for the mixer tests, and a plain sample-by-sample mixer that
// the real one must match exactly.

#include "game/audio/sound_bank.hpp"
#include "game/formats/resource_container.hpp"
#include "tools/authoring/sound_bank_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::testing {

using Samples = std::vector<std::int16_t>;

// A tone with a little noise: every output sample differs, so a shifted start shows.
inline Samples toneSamples(std::size_t count, double step, int amplitude, std::uint32_t seed = 1) {
    Samples samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        samples[i] = static_cast<std::int16_t>(amplitude * std::sin(static_cast<double>(i) * step) +
                                               static_cast<int>((seed >> 16) % 64) - 32);
    }
    return samples;
}

inline authoring::BankSound bankSound(const std::string& identifier, const Samples& samples, std::uint32_t rate) {
    return {identifier, authoring::writeSound(samples, rate, 2)};
}

inline std::shared_ptr<SoundBank> makeBank(const authoring::SoundBankDesign& design,
                                           const std::string& fileName = "bank.res") {
    const std::vector<std::uint8_t> bytes = authoring::writeSoundBank(design);
    return std::make_shared<SoundBank>(parseContainer({bytes.data(), bytes.size()}), fileName);
}

// The harbour bank: plain sounds 1 "gull" (300 samples at 11025 Hz), 2 "bell" (100 at 44100),
// 3 "horn" (50 at 22050); a theme of "wave1" (300 at 11025) and "wave2" (200 at 22050), so at
// the theme rate of 22050 the chunks span 600 and 200 theme samples.
inline authoring::SoundBankDesign harbourDesign() {
    authoring::SoundBankDesign design;
    design.name = "Harbour";
    design.plain = {bankSound("gull", toneSamples(300, 0.2, 9000, 3), 11025),
                    bankSound("bell", toneSamples(100, 0.05, 12000, 4), 44100),
                    bankSound("horn", toneSamples(50, 0.3, 7000, 5), 22050)};
    design.loops = {bankSound("wave1", toneSamples(300, 0.1, 6000, 6), 11025),
                    bankSound("wave2", toneSamples(200, 0.07, 5000, 7), 22050)};
    design.playlist = {1, 2};
    return design;
}

// One source as the reference mixer sees it.
struct ReferenceSource {
    Samples samples;
    std::uint32_t rate = 0;
    bool loop = false;
    std::int64_t volume = 255;
    std::uint64_t startAt = 0; // output sample at which it starts
    std::uint64_t stopAt = UINT64_MAX; // output sample from which it is silent (stopped or replaced)
};

// Mixes the sources into `count` output samples the obvious way: for every output sample,
// every source in order, interpolated, scaled, summed, clamped.
inline Samples referenceMix(const std::vector<ReferenceSource>& sources, std::size_t count,
                            std::int64_t waveVolume = 255, std::int64_t masterVolume = 255) {
    Samples out(count);
    std::vector<std::uint64_t> positions(sources.size(), 0);
    std::vector<bool> finished(sources.size(), false);
    for (std::size_t i = 0; i < count; ++i) {
        std::int64_t sum = 0;
        for (std::size_t s = 0; s < sources.size(); ++s) {
            const ReferenceSource& source = sources[s];
            if (i < source.startAt || i >= source.stopAt || finished[s]) continue;
            const std::uint64_t n = source.samples.size();
            const std::uint64_t k = positions[s] / 44100;
            const std::uint64_t next = k + 1 < n ? k + 1 : (source.loop ? 0 : k);
            const std::int64_t a = source.samples[k], b = source.samples[next];
            std::int64_t v = a + (b - a) * static_cast<std::int64_t>(positions[s] % 44100) / 44100;
            v = v * waveVolume * masterVolume * source.volume / (255 * 255 * 255);
            sum += v;
            positions[s] += source.rate;
            if (positions[s] >= n * 44100) {
                if (source.loop)
                    positions[s] %= n * 44100;
                else
                    finished[s] = true;
            }
        }
        out[i] = static_cast<std::int16_t>(std::clamp<std::int64_t>(sum, -32768, 32767));
    }
    return out;
}

} // namespace vorn::testing
