#pragma once
// The integer geometry of the world: bearings between points and exact square roots.

#include <cstdint>

namespace vorn {

// The angle (0 to 255, 0 east, 64 south) of the direction dx, dy, both taken as signed
// 16-bit: bearing(1, 1) = 32, bearing(3, 4) = 38.
std::int32_t bearing(std::int32_t dx, std::int32_t dy);

// The integer part of the square root.
std::uint64_t integerSquareRoot(std::uint64_t value);

// One step of a turn from `current` toward `target` by at most `speed` (all 0 to 255), the
// way round the circle chosen as the original does; the result's low 8 bits.
std::int32_t turnStep(std::int32_t current, std::int32_t target, std::int32_t speed);

} // namespace vorn
