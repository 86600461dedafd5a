/*
 * Composes the picture and its overlay into a client-sized canvas. The canvas is first filled with
 * opaque black, the destination is clipped to it, and each remaining pixel then copies one texel
 * chosen through nearestTexel. Layer sizes are not checked here, so the caller must have validated
 * them.
 */
#include "game/present/frame_scaling.hpp"

#include <algorithm>

namespace vorn {

void scaleLayers(std::span<const std::uint32_t> image, std::span<const std::uint32_t> overlay, std::int32_t imageWidth,
                 std::int32_t imageHeight, PresentRect destination, std::int32_t canvasWidth, std::int32_t canvasHeight,
                 std::vector<std::uint32_t>& canvas) {
    canvas.assign(static_cast<std::size_t>(canvasWidth) * static_cast<std::size_t>(canvasHeight), 0xFF000000u);
    const std::int32_t width = destination.right - destination.left, height = destination.bottom - destination.top;
    if (width <= 0 || height <= 0) return;
    // Only the loop bounds are clipped; nearestTexel still gets the full start and size, so an
    // overhanging destination keeps its scale: from −100 to 924 over 512 texels, x = 0 reads texel
    // 50.
    const std::int32_t left = std::max(destination.left, 0), right = std::min(destination.right, canvasWidth);
    const std::int32_t top = std::max(destination.top, 0), bottom = std::min(destination.bottom, canvasHeight);
    if (left >= right || top >= bottom) return;
    std::vector<std::int32_t> columns(static_cast<std::size_t>(right - left));
    for (std::int32_t x = left; x < right; ++x) columns[static_cast<std::size_t>(x - left)] = nearestTexel(x, destination.left, width, imageWidth);
    for (std::int32_t y = top; y < bottom; ++y) {
        const std::size_t sourceRow = static_cast<std::size_t>(nearestTexel(y, destination.top, height, imageHeight)) * imageWidth;
        std::uint32_t* out = canvas.data() + static_cast<std::size_t>(y) * canvasWidth;
        for (std::int32_t x = left; x < right; ++x) {
            const std::size_t i = sourceRow + static_cast<std::size_t>(columns[static_cast<std::size_t>(x - left)]);
            const std::uint32_t top8 = overlay[i] >> 24;
            out[x] = 0xFF000000u | ((top8 >= 0x80 ? overlay[i] : image[i]) & 0xFFFFFFu);
        }
    }
}

} // namespace vorn
