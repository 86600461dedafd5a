/*
 * Does the integer geometry of sets and figures on a circle of 256 steps, where angle 0 points
 * along positive x and 64 along positive y. Points travel as one 32-bit integer, packed by
 * makePoint and taken apart by pointX and pointY. Sines and cosines are computed in doubles and
 * rounded back through nearestInteger. cameraView derives the eye and target from them, and
 * viewDepth measures a position along that view. No state is kept between calls.
 */
#include "game/host/host_geometry.hpp"

#include "game/host/navigation_state.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

namespace vorn {

// Works out the angle within the first eighth of the circle from the smaller over the larger side,
// then mirrors it into place. For (100, -200) the ratio is 256, t is 18, a < b makes it 46, and
// the negative dy makes it 210.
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
    // Brings 256 back to 0, which occurs for a tiny negative dy: (1000, -1) has ratio 0, so t goes
    // from 0 to 256.
    return t & 0xFF;
}

std::int32_t makePoint(std::int32_t x, std::int32_t y) {
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) & 0xFFFFu));
}

// The shift carries the sign along, so a negative x survives packing.
std::int32_t pointX(std::int32_t point) { return point >> 16; }

std::int32_t pointY(std::int32_t point) { return wrap16(point); }

std::int32_t nearestInteger(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value); // halves away from zero
    // Converting an out-of-range double to an integer is undefined, so such values give 0, as NaN
    // does above.
    if (rounded < -2147483648.0 || rounded > 2147483647.0) return 0;
    return static_cast<std::int32_t>(rounded);
}

namespace {

double radians(std::int32_t angle) { return angle * 2.0 * std::numbers::pi / 256.0; }

} // namespace

std::int32_t polarX(std::int32_t angle, std::int32_t radius) { return nearestInteger(radius * std::cos(radians(angle))); }

std::int32_t polarY(std::int32_t angle, std::int32_t radius) { return nearestInteger(radius * std::sin(radians(angle))); }

std::int32_t pointDistance(std::int32_t from, std::int32_t to) {
    // 64 bits are needed: each difference can reach 65535, and the sum of two such squares does
    // not fit in 32.
    const std::int64_t dx = std::int64_t{pointX(to)} - pointX(from);
    const std::int64_t dy = std::int64_t{pointY(to)} - pointY(from);
    return static_cast<std::int32_t>(integerSquareRoot(static_cast<std::uint64_t>(dx * dx + dy * dy)));
}

// A negative value is read as unsigned, so -1 gives the root of 4294967295, which is 65535.
std::int32_t scriptSquareRoot(std::int32_t value) {
    return static_cast<std::int32_t>(integerSquareRoot(static_cast<std::uint32_t>(value)) & 0xFFFFu);
}

std::int32_t viewDepth(std::int32_t angle, std::int32_t cameraX, std::int32_t cameraY, std::int32_t x, std::int32_t y) {
    // Sine and cosine are scaled so that 16384 stands for 1.0, and the division below removes the
    // scale. At angle 0 the depth is simply x - cameraX, at angle 64 it is y - cameraY.
    const std::int64_t s = nearestInteger(std::sin(radians(angle)) * 16384.0);
    const std::int64_t c = nearestInteger(std::cos(radians(angle)) * 16384.0);
    const std::int64_t depth = (s * (std::int64_t{y} - cameraY) + c * (std::int64_t{x} - cameraX)) / 16384;
    return static_cast<std::int32_t>(depth);
}

CameraView cameraView(const std::optional<CameraOverride>& override, const Standpoint& standpoint, std::int32_t setBack) {
    CameraView view;
    view.angle = override ? override->angle : facingAngle(standpoint.facing);
    const std::int32_t backX = polarX(view.angle, setBack);
    const std::int32_t backY = polarY(view.angle, setBack);
    // An override gives the eye position, so the target is placed setBack ahead of it. A
    // standpoint gives the target, the centre of its 256-unit cell (column 3 gives 896), and the
    // eye ends up setBack behind it.
    if (override) {
        view.targetX = override->x + backX;
        view.targetY = override->y + backY;
    } else {
        view.targetX = standpoint.column * 256 + 128;
        view.targetY = standpoint.row * 256 + 128;
    }
    view.eyeX = view.targetX - backX;
    view.eyeY = view.targetY - backY;
    return view;
}

// The correction divides instead of squaring root, because the square could overflow for values
// near the top of the range.
std::uint64_t integerSquareRoot(std::uint64_t value) {
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(value)));
    // The double may be off by one either way for large values; settle it exactly.
    while (root > 0 && root > value / root) --root;
    while ((root + 1) <= value / (root + 1)) ++root;
    return root;
}

// Moves at most one step towards the target, taking the direct way when it is shorter than the way
// through the wrap and stopping at the target. From 250 to 10 at speed 20 the sum 270 wraps to 15,
// which is past the target, so the result is 10.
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
