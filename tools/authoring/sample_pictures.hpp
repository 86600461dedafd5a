#pragma once
// Synthetic but realistic-looking palette pictures for the sample game, benchmarks and
// tests: skies with dithered gradients, hills, buildings with windows, textured ground,
// each with a matching depth plane. The same seed gives the same picture everywhere.

#include "tools/authoring/frame_writer.hpp"

#include <cstdint>
#include <vector>

namespace vorn::authoring {

IndexedFrame makeScenePicture(std::int32_t width, std::int32_t height, std::uint64_t seed,
                              bool withDepth = true);

// A short walk: the scene drawn again with the foreground shifted a few pixels per step,
// as a set's walking and turning pictures look.
std::vector<IndexedFrame> makeWalkSequence(std::int32_t width, std::int32_t height,
                                           std::uint64_t seed, int frames, bool withDepth = true);

} // namespace vorn::authoring
