#pragma once
// What painting draws on the 512 × 384 drawing surface once the faded picture is in it: the
// texts the scripts drew on the current flat, then the conversation's overlays in the overlay
// font. The surface is GDI on Windows and a fake in tests; both share this order.

#include "game/dialogue/dialogue_display.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vorn {

class Application;

class PaintSurface : public OverlayCanvas {
public:
    // The face for what follows: the digital face or Arial, 12 pixels high.
    virtual void selectFont(bool digital) = 0;
    // Black text with its baseline at (x, y), unclipped, in the selected font.
    virtual void drawTextAt(const std::string& text, std::int32_t x, std::int32_t y) = 0;
};

// Steps 4 to 6 of a paint: world texts (unless the puppet is shown), the overlay font, and the
// dialogue overlays.
void paintOverlays(Application& app, PaintSurface& surface);

// The crisp layer the GPU presenter draws over the picture: transparent (0) where the surface
// still shows the faded picture, else the surface pixel made opaque.
void buildOverlayLayer(std::span<const std::uint32_t> surface, std::span<const std::uint32_t> faded,
                       std::vector<std::uint32_t>& overlay);

} // namespace vorn
