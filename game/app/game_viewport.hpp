#pragma once
// Where the 512 × 384 picture sits in the game window's client area, and how a client point
// maps into it. Painting, input and the log share this one rule (shared/picture_fit.hpp).

#include "game/present/frame_presenter.hpp"

#include <cstdint>
#include <optional>

namespace vorn {

struct GamePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The rectangle a picture of pictureWidth × pictureHeight fills in a client area of
// clientWidth × clientHeight (`fitPicture`); empty (all 0) when any size is not positive.
PresentRect fitRect(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t pictureWidth,
                    std::int32_t pictureHeight, bool integerScaling);

// The game viewport: `fitRect` of the 512 × 384 picture.
PresentRect viewportRect(std::int32_t clientWidth, std::int32_t clientHeight, bool integerScaling);

bool viewportContains(const PresentRect& viewport, std::int32_t clientX, std::int32_t clientY);

// The game point under a client point; nothing outside the viewport.
std::optional<GamePoint> clientToGame(const PresentRect& viewport, std::int32_t clientX, std::int32_t clientY);

} // namespace vorn
