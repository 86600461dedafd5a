#pragma once
// The fourteen visual effects between two world pictures (effect keywords 24001 to 24014):
// wipes, slides, blinds, a frame closing in, a rectangle growing from the centre, and a cut.
//
// Usage: the caller keeps the picture shown before the change (source) and the new world
// picture (target), asks `effectSteps` how many steps the effect has, and for each step s
// from 1 calls `renderEffectStep`, a pure function of (source, target, effect, step); step 0
// shows the source unchanged. How long a step lasts is the caller's business.
//
// Failures are std::runtime_error, raised before the output is touched: "invalid visual
// effect" for an effect outside 24001..24014 or a height that is not positive, "invalid
// effect canvas" for a size that is not positive or an image smaller than width × height.

#include <cstdint>
#include <span>

namespace vorn {

inline constexpr std::int32_t firstVisualEffect = 24001;
inline constexpr std::int32_t lastVisualEffect = 24014;

std::int32_t effectSteps(std::int32_t effect, std::int32_t height);

void renderEffectStep(std::int32_t effect, std::int32_t width, std::int32_t height, std::int32_t step,
                      std::span<const std::uint32_t> source, std::span<const std::uint32_t> target,
                      std::span<std::uint32_t> output);

} // namespace vorn
