#include "game/host/host_geometry.hpp"

#include "game/host/navigation_state.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace vorn {

std::int32_t bearing(std::int32_t dx, std::int32_t dy) {
    dx = wrap16(dx);
    dy = wrap16(dy);
    if (dx == 0 && dy == 0) return 0;
    if (dy == 0) return dx > 0 ? 0 : 128;
    if (dx == 0) return dy > 0 ? 64 : 192;
    const std::int32_t a = std::abs(dx);
    const std::int32_t b = std::abs(dy);
    const std::int32_t ratio = std::min(a, b) * 512 / std::max(a, b);
    auto t = static_cast<std::int32_t>(std::floor(std::atan(ratio / 512.0) * 128.0 / std::numbers::pi));
    if (a < b) t = 64 - t;
    if (dx < 0) t = 128 - t;
    if (dy < 0) t = 256 - t;
    return t & 0xFF;
}

std::uint64_t integerSquareRoot(std::uint64_t value) {
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
    // The double may be off by one either way for large values; settle it exactly.
    while (root > 0 && root > value / root) --root;
    while ((root + 1) <= value / (root + 1)) ++root;
    return root;
}

std::int32_t turnStep(std::int32_t current, std::int32_t target, std::int32_t speed) {
    std::int32_t result = current;
    if (target > current) {
        if ((current - target + 255) > (target - current))
            result = std::min(current + speed, target);
        else
            result = current - speed >= 0 ? current - speed : std::max(current - speed + 255, target);
    } else if (target < current) {
        if ((target - current + 255) > (current - target))
            result = std::max(current - speed, target);
        else
            result = current + speed < 255 ? current + speed : std::min(current + speed - 255, target);
    }
    return result & 0xFF;
}

} // namespace vorn
