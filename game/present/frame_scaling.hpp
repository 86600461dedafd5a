#pragma once
// The picture-plus-overlay scaling both presenters show, on the CPU: every pixel of the
// destination rectangle takes the nearest source texel, the overlay's where its alpha is 0x80
// or more (opaque top byte forced), else the picture's; the rest of the canvas is black.

#include "game/present/frame_presenter.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

void scaleLayers(std::span<const std::uint32_t> image, std::span<const std::uint32_t> overlay, std::int32_t imageWidth,
                 std::int32_t imageHeight, PresentRect destination, std::int32_t canvasWidth, std::int32_t canvasHeight,
                 std::vector<std::uint32_t>& canvas);

} // namespace vorn
