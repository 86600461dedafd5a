#pragma once
// The sample game's pictures, drawn by code: one dusk palette shared by the set and the
// stage, the backdrops of the flats, the harbour's views (the authoring library's town
// scenes with a near mooring post whose depth hides whoever walks behind it), and the
// figures' sprites seen from four sides.

#include "tools/authoring/context_writer.hpp"
#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/set_writer.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::sample {

Palette samplePalette();

// The backdrop of a flat by its name (a frame-stream record), empty for a flat without one.
std::vector<std::uint8_t> sampleFlatBackdrop(const std::string& flat);

// The poses of an actor or prop by its name.
std::vector<authoring::AuthoredPose> sampleFigurePoses(const std::string& figure, bool isActor);

// The pictures of one move in the harbour: the town scene of `seed`, its foreground shifted
// a little per picture, with the mooring post in front.
std::vector<authoring::IndexedFrame> harbourWalk(std::uint64_t seed, int pictures);

// Palettes and camera of the harbour set.
void dressSampleSet(authoring::AuthoredSet& set);

} // namespace vorn::sample
