/*
 * Integer arithmetic that picks the source texel for an output pixel, and the argument check that
 * both presenters run before they touch the window.
 */
#include "game/present/frame_presenter.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

std::int32_t nearestTexel(std::int32_t position, std::int32_t start, std::int32_t size, std::int32_t texels) {
    if (size <= 0 || texels <= 0) return 0;
    // Exact integer form of ⌊(position − start + 0.5) × texels / size⌋.
    const std::int64_t numerator = (2 * static_cast<std::int64_t>(position - start) + 1) * texels;
    // Doubling both sides keeps the half-pixel centre in integers: 384 texels over 768 pixels from
    // 0, position 5, give 11 × 384 / 1536 = 2.
    const std::int64_t denominator = 2 * static_cast<std::int64_t>(size);
    // Division truncates toward zero, so a negative numerator is rounded down by hand before the
    // clamp.
    std::int64_t texel = numerator >= 0 ? numerator / denominator : -((-numerator + denominator - 1) / denominator);
    texel = std::clamp<std::int64_t>(texel, 0, texels - 1);
    return static_cast<std::int32_t>(texel);
}

void checkPresentArguments(std::span<const std::uint32_t> image, std::span<const std::uint32_t> overlay,
                           std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t backWidth,
                           std::int32_t backHeight) {
    const bool positive = imageWidth > 0 && imageHeight > 0 && backWidth > 0 && backHeight > 0;
    // The product is formed only from positive sizes, so a negative one is never converted to
    // size_t.
    const std::size_t count = positive ? static_cast<std::size_t>(imageWidth) * static_cast<std::size_t>(imageHeight) : 0;
    if (!positive || image.size() != count || overlay.size() != count)
        throw std::runtime_error("invalid GPU presentation dimensions");
}

} // namespace vorn
