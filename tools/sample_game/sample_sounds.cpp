/*
 * Synthesises the harbour's sounds as 16-bit samples and packs them into a sound bank. Each
 * generator fills its buffer sample by sample from a formula and passes the values through
 * `clampSample`, and `bankSound` then encodes the buffer at the shared sample rate. No state
 * outlives a generator call, so the sounds can be built in any order.
 */
#include "tools/sample_game/sample_sounds.hpp"

#include "tools/authoring/sound_bank_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vorn::sample {

namespace {

constexpr std::uint32_t sampleRate = 11025;
constexpr double twoPi = 2.0 * std::numbers::pi;

using Samples = std::vector<std::int16_t>;

// An overloud value is held at the limit; a bare cast would wrap it round to the opposite sign.
std::int16_t clampSample(double value) {
    return static_cast<std::int16_t>(std::clamp(std::lround(value), -32767L, 32767L));
}

// The fraction is dropped: 0.9 seconds is 9922.5 samples and gives 9922.
std::size_t sampleCount(double seconds) { return static_cast<std::size_t>(seconds * sampleRate); }

// Three quick cries sliding down in pitch.
Samples gulls() {
    Samples samples(sampleCount(0.9));
    double phase = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double cry = std::fmod(t, 0.3) / 0.3;
        // The pitch falls from 1900 towards 1000 Hz within each cry, so the phase is summed step
        // by step. Multiplying the current pitch by `t` would bend the slide and make it jump.
        phase += twoPi * (1900.0 - 900.0 * cry) / sampleRate;
        // Half a sine wave is zero at both ends of a cry, which hides the leap back to 1900 Hz.
        const double envelope = std::sin(std::numbers::pi * cry);
        samples[i] = clampSample(9000.0 * envelope * std::sin(phase));
    }
    return samples;
}

// A struck bell: a few inharmonic partials dying away.
Samples bell() {
    Samples samples(sampleCount(1.6));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        double value = 0;
        for (const auto& [frequency, weight] : {std::pair{523.0, 1.0}, {1046.0, 0.5}, {1310.0, 0.3}, {1740.0, 0.2}})
            value += weight * std::sin(twoPi * frequency * t);
        // The weights add up to 2, so the peak stays within 14000. By 1.6 seconds the decay has
        // reached about 0.02, so the cut at the end is faint.
        samples[i] = clampSample(7000.0 * std::exp(-2.5 * t) * value);
    }
    return samples;
}

// The ferry's horn: a low, reedy chord with a soft start and end.
Samples horn() {
    Samples samples(sampleCount(1.4));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Rises over the first 0.15 seconds and falls over the last 0.3: at 1.25 seconds the
        // factor is 0.5. The 1.4 here must match the length given to `sampleCount`.
        const double envelope = std::min({1.0, t / 0.15, (1.4 - t) / 0.3});
        double value = 0;
        for (int harmonic = 1; harmonic <= 6; ++harmonic)
            value += std::sin(twoPi * 98.0 * harmonic * t) / harmonic + 0.6 * std::sin(twoPi * 123.5 * harmonic * t) / harmonic;
        samples[i] = clampSample(6000.0 * envelope * value);
    }
    return samples;
}

// Surf: noise smoothed by a one-pole filter, swelling once over the loop. The generator is
// our own so the bank is the same on every build.
Samples surf(std::uint32_t seed, double seconds) {
    Samples samples(sampleCount(seconds));
    std::uint32_t state = seed;
    double smoothed = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Relies on unsigned arithmetic wrapping modulo 2^32.
        state = state * 1664525u + 1013904223u;
        // Takes the upper 16 bits, as the low bits of such a generator repeat quickly. 0 maps to
        // -1 and 32768 to 0.
        const double noise = static_cast<double>(state >> 16) / 32768.0 - 1.0;
        smoothed += 0.08 * (noise - smoothed);
        // Starts at 0.35, peaks at 1 halfway and sinks back to about 0.35, so the loudness matches
        // where the loop restarts.
        const double swell = 0.35 + 0.65 * std::sin(std::numbers::pi * static_cast<double>(i) / samples.size());
        samples[i] = clampSample(30000.0 * swell * smoothed);
    }
    return samples;
}

authoring::BankSound bankSound(const char* identifier, const Samples& samples) {
    return {identifier, authoring::writeSound(samples, sampleRate, 1)};
}

} // namespace

std::vector<std::uint8_t> buildHarbourSoundBank() {
    authoring::SoundBankDesign bank;
    bank.name = "Harbour";
    bank.plain = {bankSound("gulls", gulls()), bankSound("bell", bell()), bankSound("horn", horn())};
    // Different seeds and lengths (22050 and 27562 samples) keep the two swells from sounding
    // alike.
    bank.loops = {bankSound("surf1", surf(7, 2.0)), bankSound("surf2", surf(11, 2.5))};
    bank.playlist = {1, 2, 1};
    return authoring::writeSoundBank(bank);
}

} // namespace vorn::sample
