/*
 * Turns a bank's playlist into one clip: decode each chunk, plan the output lengths, then copy or
 * resample the chunks one after another into a buffer of exactly the planned size. The same
 * lengths are added up into the timeline, so a chunk's end there matches where its samples stop.
 */
#include "game/audio/theme_builder.hpp"

#include "game/audio/sound_bank.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

// Adding chunkRate - 1 rounds the division up: 3 samples from rate 2 to rate 3 give (9 + 1) / 2 =
// 5. chunkRate must not be 0, which planTheme checks before calling.
std::uint64_t themeChunkLength(std::uint64_t samples, std::uint32_t chunkRate, std::uint32_t themeRate) {
    return (samples * themeRate + chunkRate - 1) / chunkRate;
}

std::vector<std::uint64_t> planTheme(const std::vector<ThemeChunkShape>& chunks, std::uint32_t themeRate,
                                     std::uint64_t sampleBudget) {
    std::vector<std::uint64_t> lengths;
    lengths.reserve(chunks.size());
    std::uint64_t total = 0;
    for (const ThemeChunkShape& chunk : chunks) {
        if (chunk.rate == 0 || chunk.samples == 0) throw std::runtime_error("invalid theme chunk");
        const std::uint64_t length = themeChunkLength(chunk.samples, chunk.rate, themeRate);
        // Testing the single length first keeps total + length within twice the budget.
        if (length > sampleBudget || total + length > sampleBudget)
            throw std::runtime_error("theme playlist exceeds native sample budget");
        total += length;
        lengths.push_back(length);
    }
    return lengths;
}

// Walks the source with a whole index h and a remainder r out of targetRate. Doubling the rate of
// {0, 10} with length 4 gives 0, 5, 10, 10: the second value is halfway, and the last repeats
// because there is no later neighbour.
std::int16_t* resampleChunkInto(const std::vector<std::int16_t>& x, std::uint32_t rate, std::uint32_t targetRate,
                               std::uint64_t length, std::int16_t* out) {
    // With an empty x this would wrap to a huge index, hence the need for at least one sample.
    const std::uint64_t last = x.size() - 1;
    // p = j × rate split into h = p / targetRate and r = p mod targetRate, advanced without dividing.
    std::uint64_t h = 0, r = 0;
    const std::uint64_t stepWhole = rate / targetRate, stepPart = rate % targetRate;
    for (std::uint64_t j = 0; j < length; ++j) {
        // Widened to 64 bits because the difference of two samples times r can exceed 32 bits.
        const std::int64_t s0 = x[std::min(h, last)];
        const std::int64_t s1 = x[std::min(h + 1, last)];
        *out++ = static_cast<std::int16_t>(s0 + static_cast<std::int64_t>(r) * (s1 - s0) /
                                                    static_cast<std::int64_t>(targetRate));
        h += stepWhole;
        r += stepPart;
        // r and stepPart are both below targetRate, so their sum is below twice that and one
        // subtraction is enough.
        if (r >= targetRate) {
            r -= targetRate;
            ++h;
        }
    }
    return out;
}

SoundClip joinThemeChunks(const std::vector<SoundClip>& chunks, std::uint64_t sampleBudget,
                          std::vector<std::uint64_t>* chunkLengths) {
    std::uint32_t themeRate = 0;
    std::vector<ThemeChunkShape> shapes;
    shapes.reserve(chunks.size());
    for (const SoundClip& chunk : chunks) {
        themeRate = std::max(themeRate, chunk.rate);
        shapes.push_back({chunk.samples.size(), chunk.rate});
    }
    // The budget is checked here, before the output buffer is allocated.
    std::vector<std::uint64_t> lengths = planTheme(shapes, themeRate, sampleBudget);

    SoundClip theme;
    theme.rate = themeRate;
    std::uint64_t total = 0;
    for (std::uint64_t length : lengths) total += length;
    // The loop below writes through a plain pointer, so the size must be the exact sum of the
    // planned lengths.
    theme.samples.resize(static_cast<std::size_t>(total));
    std::int16_t* out = theme.samples.data();

    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const std::vector<std::int16_t>& x = chunks[c].samples;
        const std::uint64_t f = chunks[c].rate;
        const std::uint64_t m = lengths[c];
        // At equal rates the length formula returns the source length, so a plain copy fills the
        // planned space exactly.
        if (f == themeRate) {
            out = std::copy(x.begin(), x.end(), out);
            continue;
        }
        out = resampleChunkInto(x, static_cast<std::uint32_t>(f), themeRate, m, out);
    }
    // Moved out last, since the loop above still reads the lengths.
    if (chunkLengths) *chunkLengths = std::move(lengths);
    return theme;
}

PlayableTheme buildPlayableTheme(const SoundBank& bank, std::uint64_t sampleBudget) {
    const std::vector<std::uint32_t>& playlist = bank.playlist();
    if (playlist.empty()) throw std::runtime_error("sound bank has no theme playlist");
    // Every chunk is decoded before anything is resampled, so a broken chunk anywhere in the
    // playlist is what gets reported. A resampled chunk is never shorter than its source, so
    // once the decoded samples alone pass the budget the theme must fail: the remaining
    // chunks are then only checked, not kept, which bounds memory on hostile banks.
    std::vector<SoundClip> chunks;
    chunks.reserve(playlist.size());
    std::uint64_t decodedSamples = 0;
    for (std::uint32_t index : playlist) {
        SoundClip chunk = bank.decode(index);
        decodedSamples += chunk.samples.size();
        if (decodedSamples > sampleBudget) {
            chunks.clear();
            continue;
        }
        chunks.push_back(std::move(chunk));
    }
    // This must come before joining, because chunks has been emptied by now and no longer matches
    // the playlist.
    if (decodedSamples > sampleBudget)
        throw std::runtime_error("theme playlist exceeds native sample budget");

    PlayableTheme theme;
    std::vector<std::uint64_t> lengths;
    theme.clip = joinThemeChunks(chunks, sampleBudget, &lengths);
    theme.timeline.reserve(playlist.size());
    std::uint64_t end = 0;
    for (std::size_t c = 0; c < playlist.size(); ++c) {
        // Running totals: chunk lengths of 400 and 600 become ends 400 and 1000, the last one
        // equal to the clip's size.
        end += lengths[c];
        theme.timeline.push_back({end, bank.identifierAt(playlist[c])});
    }
    return theme;
}

} // namespace vorn
