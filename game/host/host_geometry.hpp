#pragma once
// The integer geometry of the world: packed points, bearings, polar coordinates, exact
// square roots and the camera's view direction.

#include "game/formats/scene_set.hpp"
#include "game/host/navigation_state.hpp"

#include <cstdint>
#include <optional>

namespace vorn {

// The angle (0 to 255, 0 east, 64 south) of the direction dx, dy, both taken as signed
// 16-bit: bearing(1, 1) = 32, bearing(3, 4) = 38.
std::int32_t bearing(std::int32_t dx, std::int32_t dy);

// The integer part of the square root.
std::uint64_t integerSquareRoot(std::uint64_t value);

// A point packs two signed 16-bit coordinates into one script Integer:
// x × 65536 + (y & 0xFFFF). makePoint(−1, −1) = −1.
std::int32_t makePoint(std::int32_t x, std::int32_t y);
std::int32_t pointX(std::int32_t point); // the upper half, arithmetically shifted
std::int32_t pointY(std::int32_t point); // the lower half read as signed 16-bit

// v to the nearest integer, halves away from zero; 0 for not-a-number and for values
// outside the signed 32-bit range.
std::int32_t nearestInteger(double value);

// Angles are 256ths of a turn. [radius × cos(angle)] and [radius × sin(angle)].
std::int32_t polarX(std::int32_t angle, std::int32_t radius);
std::int32_t polarY(std::int32_t angle, std::int32_t radius);

// The integer part of the distance between two packed points, exact for every pair.
std::int32_t pointDistance(std::int32_t from, std::int32_t to);

// The script's square root: the value read as unsigned 32-bit, its root truncated and kept
// to the low 16 bits, so sqrt(−1) = 65535.
std::int32_t scriptSquareRoot(std::int32_t value);

// The camera's view along angle θ: the depth of a world point in front of a camera at
// (cameraX, cameraY), (s × dy + c × dx) / 16384 truncated, s and c being sin θ and cos θ
// times 16384 to the nearest integer.
std::int32_t viewDepth(std::int32_t angle, std::int32_t cameraX, std::int32_t cameraY, std::int32_t x, std::int32_t y);

// Where the set camera stands and what it looks at, in world units. Without an override
// it looks at the centre of the standpoint's cell from `setBack` units behind it; with
// one it stands at the override's point.
struct CameraView {
    std::int32_t angle = 0;
    std::int32_t eyeX = 0;
    std::int32_t eyeY = 0;
    std::int32_t targetX = 0;
    std::int32_t targetY = 0;
};
// "invalid facing" for a standpoint facing outside 1 to 4 without an override.
CameraView cameraView(const std::optional<CameraOverride>& override, const Standpoint& standpoint, std::int32_t setBack);

// One step of a turn from `current` toward `target` by at most `speed` (all 0 to 255), the
// way round the circle chosen as the original does; the result's low 8 bits.
std::int32_t turnStep(std::int32_t current, std::int32_t target, std::int32_t speed);

} // namespace vorn
