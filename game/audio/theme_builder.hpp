#pragma once
// Joining theme chunks into one clip at the highest chunk rate, by linear interpolation in
// integer arithmetic. The mixer derives its chunk timeline from the same lengths, so
// `themeChunkLength` is the one formula both use.

#include "game/formats/sound_clip.hpp"

#include <cstdint>
#include <vector>

namespace vorn {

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

// The chunks (already decoded, in playlist order; at least one) as one clip.
SoundClip joinThemeChunks(const std::vector<SoundClip>& chunks, std::uint64_t sampleBudget = themeSampleBudget);

} // namespace vorn
