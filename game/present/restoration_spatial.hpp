#pragma once
// Spatial restoration of one image: softened block edges, luma noise pulled toward the median,
// colour noise replaced by colour predicted from the luma, gentle sharpening of fine detail.

#include "game/present/restoration.hpp"

#include <cstdint>
#include <span>
#include <vector>

namespace vorn::restoration {

// `settings` must already be clamped. Returns width × height pixels; pixels the stages leave
// alone (transparent, on the rim of the opaque area, or unchanged by every stage) are the input's.
std::vector<std::uint32_t> restoreSpatial(std::int32_t width, std::int32_t height,
                                          std::span<const std::uint32_t> pixels,
                                          std::span<const std::uint8_t> mask,
                                          const RestorationSettings& settings);

} // namespace vorn::restoration
