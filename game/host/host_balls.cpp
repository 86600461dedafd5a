// Thrown props: the ball table and its flight, one step a tick.

#include "game/host/game_host.hpp"

#include "game/script/script_error.hpp"

#include <cstdlib>
#include <stdexcept>

namespace vorn {

namespace {

// An axis is touched when the flight from `from` to `to` reaches into centre ± extent.
bool touches(std::int32_t from, std::int32_t to, std::int32_t low, std::int32_t high) {
    // This also catches a flight that jumps right over the range. With low 90 and high 110, going
    // from 80 to 130 touches although neither end lies inside, while 80 to 85 stays below and does
    // not.
    return (from >= low || to >= low) && (high >= from || high >= to);
}

// A cell is 256 units wide, and the shift rounds down: 300 is in cell 1, and -1 is in cell -1
// rather than 0.
std::int32_t cellOf(std::int32_t coordinate) { return coordinate >> 8; }

} // namespace

// The six flight numbers are the velocities in x, y and z, the gravity and bounce flags, and the
// frames to fly. The ball starts from the prop's current position.
void GameHost::startBall(const std::string& prop, const std::array<std::int32_t, 6>& flight) {
    const FigureState& state = figure(prop, false);
    // A prop has at most one active ball. Its old one is freed before the search for a slot, so
    // throwing it again works even when the table is full.
    for (BallSlot& slot : balls)
        if (slot.active && slot.prop == state.name) slot = BallSlot{};
    BallSlot* free = nullptr;
    for (BallSlot& slot : balls)
        if (!slot.active) {
            free = &slot;
            break;
        }
    if (free == nullptr) throw ScriptError(8, "ball table is full");
    BallSlot ball;
    ball.prop = state.name;
    ball.velocityX = wrap16(flight[0]);
    ball.velocityY = wrap16(flight[1]);
    ball.velocityZ = wrap16(flight[2]);
    ball.gravity = wrap16(flight[3]) != 0;
    ball.bounce = wrap16(flight[4]) != 0;
    ball.framesLeft = wrap16(flight[5]);
    // Keeps the low eight bits: 256 becomes 0 and -1 becomes 255.
    ball.facing = state.facing & 0xFF;
    ball.x = wrap16(state.x);
    ball.y = wrap16(state.y);
    ball.z = wrap16(state.z);
    ball.column = cellOf(ball.x);
    ball.row = cellOf(ball.y);
    ball.active = true;
    *free = std::move(ball);
}

void GameHost::stopBalls(const std::string& prop) {
    // The name is compared as given, without folding, unlike the look-up in startBall.
    for (BallSlot& slot : balls)
        if (slot.active && (prop == "all" || slot.prop == prop)) slot = BallSlot{};
}

void GameHost::pauseBalls(const std::string& prop, bool paused) {
    for (BallSlot& slot : balls) {
        if (!slot.active || (prop != "all" && slot.prop != prop)) continue;
        // Pauses nest: after two pauses the ball needs two resumes before it flies again. A resume
        // too many stops at 0.
        slot.pauseCount = paused ? wrap16(std::int64_t{slot.pauseCount} + 1) : std::max(slot.pauseCount - 1, 0);
    }
}

void GameHost::updateBalls() {
    // An "endball" handler that makes the world tick again moves no ball a second time.
    if (ballsUpdating_) return;
    ballsUpdating_ = true;
    // Clears the flag on every way out, including a handler that throws; otherwise no ball would
    // move again.
    struct ClearFlag {
        bool& flag;
        ~ClearFlag() { flag = false; }
    } clear{ballsUpdating_};

    // The actors a ball may hit, in opening order (a name without a record ends the list);
    // found again after every "endball" handler, which may change any of them.
    std::vector<const FigureState*> targets;
    bool targetsKnown = false;
    // Built only when the first ball needs it, then shared by the balls after it. It reads
    // openSet, so it may be called only while a set is open.
    const auto hittable = [&]() -> const std::vector<const FigureState*>& {
        if (targetsKnown) return targets;
        targets.clear();
        for (const std::string& name : actorNames) {
            const auto found = actorStates.find(name);
            if (found == actorStates.end()) {
                // Reported when the scan reaches it, as the original's look-up fails there.
                targets.push_back(nullptr);
                break;
            }
            const FigureState& actor = found->second;
            if (actor.visible && actor.positioned && actor.setName == openSet->scriptName && actor.hitbox1 >= 1 &&
                actor.hitbox2 >= 1)
                targets.push_back(&actor);
        }
        targetsKnown = true;
        return targets;
    };
    const auto solid = [this](std::int32_t column, std::int32_t row) {
        const SetScene* scene = sceneAtCell(column, row);
        return scene != nullptr && scene->flag;
    };
    for (BallSlot& slot : balls) {
        // A paused ball is skipped before the countdown, so it loses no frames.
        if (!slot.active || slot.pauseCount != 0) continue;
        const std::int32_t oldX = slot.x, oldY = slot.y, oldZ = slot.z;
        const std::int32_t oldColumn = slot.column, oldRow = slot.row;
        std::string reason;

        // Counted down before the test: a ball given 1 frame moves once and ends with "frames" on
        // the next update, without moving again.
        slot.framesLeft = wrap16(slot.framesLeft - 1);
        if (slot.framesLeft < 0) {
            reason = "frames";
        } else {
            slot.x = wrap16(slot.x + slot.velocityX);
            slot.y = wrap16(slot.y + slot.velocityY);
            slot.z = wrap16(slot.z + slot.velocityZ);
            slot.column = cellOf(slot.x);
            slot.row = cellOf(slot.y);
            // Gravity acts after the move: a velocityZ of 10 lifts the ball by 10 on this tick and
            // by 8 on the next.
            if (slot.gravity) slot.velocityZ = wrap16(slot.velocityZ - 2);
            if (slot.bounce) {
                if (slot.z <= 0) {
                    slot.z = 0;
                    // Half the speed is lost at each bounce: -9 becomes 4. A rebound of 2 or less
                    // is dropped to 0, so a ball under gravity comes to rest instead of trembling
                    // on the floor.
                    slot.velocityZ = wrap16(-(slot.velocityZ / 2));
                    if (std::abs(slot.velocityZ) <= 2) slot.velocityZ = 0;
                }
                if (openSet && solid(slot.column, slot.row)) {
                    if (slot.column != oldColumn) {
                        // Puts the ball on the edge between the two cells. From column 3 to 4 this
                        // gives 7 * 128 + 128 = 1024, which is 4 * 256. The column is then worked
                        // out again from the new x.
                        slot.x = wrap16((slot.column + oldColumn) * 128 + 128);
                        slot.velocityX = wrap16(-(slot.velocityX / 2));
                        slot.column = cellOf(slot.x);
                    }
                    if (slot.row != oldRow) {
                        slot.y = wrap16((slot.row + oldRow) * 128 + 128);
                        slot.velocityY = wrap16(-(slot.velocityY / 2));
                        slot.row = cellOf(slot.y);
                    }
                }
            } else if (slot.z <= 0 || (openSet && solid(slot.column, slot.row))) {
                reason = "building";
            }
            // Actors are tried before the player, and the first one touched in opening order gives
            // the reason.
            if (reason.empty() && openSet) {
                for (const FigureState* target : hittable()) {
                    if (target == nullptr) throw std::out_of_range("invalid map<K, T> key");
                    const FigureState& actor = *target;
                    // hitbox2 reaches out to both sides in x and y, hitbox1 up and down in z.
                    const std::int32_t r = actor.hitbox2, h = actor.hitbox1;
                    if (touches(oldX, slot.x, actor.x - r, actor.x + r) &&
                        touches(oldY, slot.y, actor.y - r, actor.y + r) &&
                        touches(oldZ, slot.z, actor.z - h, actor.z + h)) {
                        reason = actor.name;
                        break;
                    }
                }
            }
            if (reason.empty() && playerHitbox.vertical >= 1 && playerHitbox.horizontal >= 1) {
                // The player counts as standing in the middle of the cell, so column 2 gives 640,
                // with a height range centred on 0.
                const std::int32_t px = standpoint.column * 256 + 128, py = standpoint.row * 256 + 128;
                const std::int32_t e = playerHitbox.horizontal, v = playerHitbox.vertical;
                if (touches(oldX, slot.x, px - e, px + e) && touches(oldY, slot.y, py - e, py + e) &&
                    touches(oldZ, slot.z, -v, v))
                    reason = "player";
            }
        }

        // The prop follows the ball on its last tick too, so "endball" finds it where the flight
        // ended.
        FigureState& prop = figure(slot.prop, false);
        prop.x = slot.x;
        prop.y = slot.y;
        prop.z = slot.z;
        prop.facing = slot.facing;
        prop.positioned = true;
        prop.awaitingPlacement = false;
        if (reason.empty()) continue;
        // The name is copied and the slot freed before the handler runs, so the handler can throw
        // the same prop again. A ball it starts in a later slot is still reached by this loop.
        const std::string name = slot.prop;
        slot = BallSlot{};
        const auto context = props.find(name);
        if (context == props.end()) throw std::out_of_range("invalid map<K, T> key");
        targetsKnown = false;
        call(context->second, "endball", {makeString(reason)}, name, name, false, true);
    }
}

} // namespace vorn
