#pragma once
// The records of the host's living world: timers, actor motions, the camera a player motion
// looks through, and the ball table. Checkpoints store every field in the order given.

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

// A one-shot timer: fires once the tick counter reaches `due`, calling `handler` in the
// recipient named by `kind` ("actor", "prop", "flat", "scene" or another word) and `name`.
struct Timer {
    std::string kind;
    std::string name;    // lower case
    std::string handler; // lower case
    std::int32_t interval = 1;
    std::int64_t due = 0;
    bool paused = false;
};

// An actor walking to a point or turning on the spot.
struct ActorMotion {
    std::string actor;
    std::string destination; // the star walked to; for a turn, the actor's location
    std::int32_t targetX = 0;
    std::int32_t targetY = 0;
    std::int32_t targetZ = 0;
    std::int32_t targetFacing = 0; // 0 to 255
    bool stopAfterTurn = false;    // a pure turn
    bool paused = false;
    std::int32_t startX = 0;
    std::int32_t startY = 0;
    std::int32_t startZ = 0;
    std::int32_t totalSteps = 1;
    std::int32_t stepsDone = 0;
    bool turning = true;
};

// The camera while the player turns or walks: world units and a 256ths-of-a-turn angle.
struct CameraOverride {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t angle = 0;
};

struct StarPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
};

// One thrown prop. Velocities, frames left and positions hold 16-bit values.
struct BallSlot {
    std::string prop; // empty: the slot is free
    std::int32_t pauseCount = 0;
    std::int32_t velocityX = 0;
    std::int32_t velocityY = 0;
    std::int32_t velocityZ = 0;
    bool gravity = false;
    bool bounce = false;
    std::int32_t framesLeft = 0;
    std::int32_t facing = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t column = 0;
    std::int32_t row = 0;
    bool active = false;
};

inline constexpr std::size_t ballSlotCount = 16;
using BallTable = std::array<BallSlot, ballSlotCount>;

// The player's extents for ball hits; both at least 1 for the player to be hit.
struct PlayerHitbox {
    std::int32_t vertical = 0;
    std::int32_t horizontal = 0;
};

// Wraps to a signed 16-bit value, as the original's 16-bit fields store numbers.
inline std::int32_t wrap16(std::int64_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

} // namespace vorn
