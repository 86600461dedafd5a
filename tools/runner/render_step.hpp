#pragma once
// The runner's pictures: the `render FILE.png [REGIONS.png]` step, and what a mouse-down
// finds under the pointer in the frame composed at that moment.

#include "game/render/frame_hits.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

namespace vorn {

class GameHost;

// Composes the current frame (no restoration) and writes it as an RGB PNG; with `regions`
// also the hit-region map (each region a colour of its own, later ones on top, black where
// nothing is hit). Prints "render width=512 height=384 image=HASH regions=N", then one
// "region kind=K name=N rect=L,T,R,B" line per hit region in drawing order.
// "cannot write PNG file" when a file cannot be written.
void renderStep(const GameHost& host, const std::filesystem::path& image,
                const std::optional<std::filesystem::path>& regions, std::ostream& out);

// What a click at (x, y) hits in the frame composed now.
WorldHit hitNow(const GameHost& host, std::int32_t x, std::int32_t y);

} // namespace vorn
