#pragma once
// What input finds under a picture point, and the host's test of which texts flat props cover.

#include "game/render/game_frame.hpp"

#include <cstdint>
#include <string>

namespace vorn {

class GameHost;

struct WorldHit {
    std::string kind; // "button", "actor", "prop", "scene", "flat" or "none"
    std::string name;
};

// Whether the point lies on a solid pixel of the region.
bool regionContains(const FrameRegion& region, std::int32_t x, std::int32_t y);

// The entity under a point of the picture: ("none", "none") right of or below the picture;
// else the topmost hit region there; else in the upper 264 rows the scene of the open set at
// the player's cell (("scene", "none") without one); else the current flat.
WorldHit worldHitAt(const GameFrame& frame, const GameHost& host, std::int32_t x, std::int32_t y);
// The same with the scene and flat names taken when the frame was composed, for callers that
// may not read the host at the moment of the hit.
WorldHit worldHitAt(const GameFrame& frame, const std::string& sceneName, const std::string& flatName, std::int32_t x,
                    std::int32_t y);
// What a hit in the world view names without a region there: the open set's scene at the
// player's cell, or "none".
std::string sceneHitName(const GameHost& host);

// Gives the host its test of whether a point lies in a hit region of some flat props, each
// call composing the frame of the moment (without restoration), and the frame hits below.
// The host must outlive it.
void installPropCover(GameHost& host);

// Gives the host the hit regions of the frame of the moment (without restoration), for its
// hit-test and distance queries. The host must outlive it.
void installFrameHits(GameHost& host);

} // namespace vorn
