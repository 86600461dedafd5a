#pragma once
// Joining theme chunks into one clip at the highest chunk rate, by linear interpolation in
// integer arithmetic, and the timeline of which chunk plays where in the joined clip, which
// the mixer needs to say which chunk is audible. Both come from the one length formula
// `themeChunkLength`, so they cannot drift apart.

#include "game/formats/sound_clip.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class SoundBank;

inline constexpr std::uint64_t themeSampleBudget = 100000000;

// ceiling(samples × themeRate / chunkRate), in unsigned 64-bit.
std::uint64_t themeChunkLength(std::uint64_t samples, std::uint32_t chunkRate, std::uint32_t themeRate);

struct ThemeChunkShape {
    std::uint64_t samples = 0;
    std::uint32_t rate = 0;
};

// The output length of every chunk, checked in order: "invalid theme chunk" for a chunk with
// rate 0 or no samples, "theme playlist exceeds native sample budget" when the total would
// pass `sampleBudget` samples (the game's 100,000,000 unless a caller asks for less).
std::vector<std::uint64_t> planTheme(const std::vector<ThemeChunkShape>& chunks, std::uint32_t themeRate,
                                     std::uint64_t sampleBudget = themeSampleBudget);

// `x` (at least one sample, played at `rate`) resampled to `targetRate` as `length` samples
// written from `out` on, by linear interpolation between neighbouring samples, the last one
// held; returns the end of what was written. Movie sound beds resample their clips the same way.
std::int16_t* resampleChunkInto(const std::vector<std::int16_t>& x, std::uint32_t rate, std::uint32_t targetRate,
                               std::uint64_t length, std::int16_t* out);

// The chunks (already decoded, in playlist order; at least one) as one clip. When
// `chunkLengths` is given it receives each chunk's length in the clip.
SoundClip joinThemeChunks(const std::vector<SoundClip>& chunks, std::uint64_t sampleBudget = themeSampleBudget,
                          std::vector<std::uint64_t>* chunkLengths = nullptr);

// Where one chunk of a theme ends in the joined clip (cumulative, in theme samples), and the
// identifier of the sound it came from.
struct ThemeChunkEnd {
    std::uint64_t end = 0;
    std::string identifier;
};

struct PlayableTheme {
    SoundClip clip;
    std::vector<ThemeChunkEnd> timeline; // one entry per playlist entry, in playlist order
};

// The bank's playlist decoded, resampled and joined (every chunk decoded once), with its
// timeline. Failures: "sound bank has no theme playlist", the decoder's messages, "invalid
// theme chunk", "theme playlist exceeds native sample budget".
PlayableTheme buildPlayableTheme(const SoundBank& bank, std::uint64_t sampleBudget = themeSampleBudget);

} // namespace vorn
