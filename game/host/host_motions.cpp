// Actor walks and turns, animation steps and the per-tick update of the world.

#include "game/host/game_host.hpp"
#include "game/host/host_geometry.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace vorn {

namespace {

// The original reports a missing context of a moving actor as its map's failed look-up.
GameHost::Context* contextOf(const GameHost::ContextTable& table, const std::string& name) {
    const auto found = table.find(name);
    if (found == table.end()) throw std::out_of_range("invalid map<K, T> key");
    return found->second;
}

} // namespace

// The word "all" clears every motion, so an actor of that name cannot be addressed alone. The name
// is compared as it stands and must already be in the form the actor's state holds.
void GameHost::removeMotions(const std::string& actor) {
    if (actor == "all")
        motions.clear();
    else
        std::erase_if(motions, [&](const ActorMotion& motion) { return motion.actor == actor; });
}

// A paused motion stays in the list with its steps kept. stepMotions passes it over, and it goes
// on from the same place once resumed.
void GameHost::pauseMotions(const std::string& actor, bool paused) {
    for (ActorMotion& motion : motions)
        if (actor == "all" || motion.actor == actor) motion.paused = paused;
}

namespace {

// A motion of the actor from where it stands, to where it stands.
ActorMotion motionFromHere(const FigureState& actor, const std::string& destination) {
    ActorMotion motion;
    motion.actor = actor.name;
    motion.destination = destination;
    // Start and target are equal at first, so a motion that only turns leads nowhere, and a walk
    // overwrites just the target.
    motion.targetX = motion.startX = actor.x;
    motion.targetY = motion.startY = actor.y;
    motion.targetZ = motion.startZ = actor.z;
    return motion;
}

} // namespace

void GameHost::walkToStar(FigureState& actor, const StarPoint& target, const std::string& destination) {
    // An actor has at most one motion: stepMotions finds motions by actor name and would step only
    // the first of two.
    removeMotions(actor.name);
    ActorMotion motion = motionFromHere(actor, destination);
    motion.targetX = target.x;
    motion.targetY = target.y;
    motion.targetZ = target.z;
    // Widened before subtracting, so that the difference of two 32-bit coordinates cannot wrap.
    const std::int64_t dx = std::int64_t{target.x} - actor.x;
    const std::int64_t dy = std::int64_t{target.y} - actor.y;
    const std::int64_t dz = std::int64_t{target.z} - actor.z;
    // Height plays no part in the facing but does count in the length. For dx 3, dy 4, dz 0 the
    // facing is 38 and the walk has 5 steps.
    motion.targetFacing = bearing(static_cast<std::int32_t>(dx), static_cast<std::int32_t>(dy));
    const std::uint64_t length = integerSquareRoot(static_cast<std::uint64_t>(dx * dx + dy * dy) +
                                                   static_cast<std::uint64_t>(dz * dz));
    // At least one step, because stepMotions divides by this number and a star right where the
    // actor stands has length 0.
    motion.totalSteps = static_cast<std::int32_t>(std::clamp<std::uint64_t>(length, 1, INT32_MAX));
    motions.push_back(std::move(motion));
    // A placeholder during the walk; stepMotions writes the real destination on arrival.
    actor.location = "walktostar";
}

void GameHost::turnActor(FigureState& actor, std::int32_t angle, const std::string& destination) {
    removeMotions(actor.name);
    ActorMotion motion = motionFromHere(actor, destination);
    // Reduced to 0 to 255, the range turnStep works in: 300 becomes 44 and -64 becomes 192.
    // Without this the facing would never equal the target and the turn would not end.
    motion.targetFacing = angle & 0xFF;
    motion.stopAfterTurn = true;
    motions.push_back(std::move(motion));
}

// A motion first turns, then walks. In either phase the motion and the actor are brought up to
// date before the handler is called, so the handler can start a new motion that is not erased
// afterwards.
void GameHost::stepMotions() {
    // Handlers may start, stop or replace motions; each motion of the copy is looked up live.
    const std::vector<ActorMotion> pending = motions;
    for (const ActorMotion& copy : pending) {
        // A motion that an earlier handler removed is skipped, and one that it replaced is stepped
        // in its new form.
        const auto live = std::find_if(motions.begin(), motions.end(),
                                       [&](const ActorMotion& motion) { return motion.actor == copy.actor; });
        if (live == motions.end() || live->paused) continue;
        FigureState& actor = figure(live->actor, true);
        // Copied because erasing the motion ends `live`, while the name is still needed for the
        // call.
        const std::string name = live->actor;
        if (live->turning) {
            actor.facing = turnStep(actor.facing & 0xFF, live->targetFacing, actor.turnSpeed & 0xFF);
            // The actor is held at its starting point for as long as it turns.
            actor.x = live->startX;
            actor.y = live->startY;
            actor.z = live->startZ;
            if (actor.facing != live->targetFacing) continue;
            if (live->stopAfterTurn)
                motions.erase(live);
            else
                live->turning = false;
            call(contextOf(actors, name), "endturn", {}, name, name, false, true);
            continue;
        }
        // The walk speed is the number of steps per tick, and the last tick is cut short: with 95
        // of 100 steps done and speed 10, the result is 100.
        live->stepsDone = std::min(wrap16(std::int64_t{actor.walkSpeed} + live->stepsDone), live->totalSteps);
        const auto along = [&](std::int32_t start, std::int32_t target) {
            // Multiplied before dividing, in 64 bits, so the fraction is not lost: from 10 to 20
            // with 3 of 4 steps done gives 10 + 30 / 4 = 17. With all steps done the quotient is
            // the full difference.
            return wrap16(start + (std::int64_t{target} - start) * live->stepsDone / live->totalSteps);
        };
        actor.x = along(live->startX, live->targetX);
        actor.y = along(live->startY, live->targetY);
        actor.z = along(live->startZ, live->targetZ);
        actor.facing = live->targetFacing;
        if (live->stepsDone < live->totalSteps) continue;
        actor.location = live->destination;
        motions.erase(live);
        call(contextOf(actors, name), "endwalk", {}, name, name, false, true);
    }
}

void GameHost::stepAnimations() {
    // Each cast's templates by lower-case name, indexed once for the whole tick.
    std::map<std::string, std::unordered_map<std::string, const ResourceTemplate*>, std::less<>> castTemplates;
    for (const auto& resource : openResources) {
        // If two open resources share a name, the first one counts; within a cast, emplace
        // likewise keeps the first template of a name.
        if (resource->kind != ContextKind::cast || castTemplates.count(resource->openedName) != 0) continue;
        auto& index = castTemplates[resource->openedName];
        for (const ResourceTemplate& candidate : resource->templates) index.emplace(foldName(candidate.name), &candidate);
    }
    for (auto& [name, actor] : actorStates) {
        const auto cast = castTemplates.find(actor.owner.entity);
        if (cast == castTemplates.end()) continue;
        // An actor may bear another name than its template, so the template's name is preferred
        // and the actor's own name is only the substitute.
        const std::string templateName = actor.owner.hasTemplate ? foldName(actor.owner.templateName) : actor.name;
        const auto found = cast->second.find(templateName);
        if (found == cast->second.end()) continue;
        const ResourceTemplate& figureTemplate = *found->second;
        // An actor without a pose name uses the template's first pose.
        const ResourcePose* pose = actor.pose.empty()
                                       ? (figureTemplate.poses.empty() ? nullptr : &figureTemplate.poses[0])
                                       : findPose(figureTemplate, actor.pose);
        // An empty play list must be skipped, since its size is the divisor below.
        if (pose == nullptr || pose->playList.empty()) continue;
        // The step wraps to the start: with a list of 4, step 3 is followed by 0.
        actor.animStep = static_cast<std::int32_t>((std::int64_t{actor.animStep} + 1) %
                                                   static_cast<std::int64_t>(pose->playList.size()));
    }
}

// The order is visible to scripts: the tick number rises before any handler runs, and timers fire
// last, when actors and balls have already moved for this tick.
void GameHost::updateTick(bool withDelay) {
    pruneTextItems();
    ++tickCount;
    stepMotions();
    stepAnimations();
    updateBalls();
    fireTimers();
    if (withDelay) sendMedia(MediaKind::Delay, "update", propertyNumber(motionStepProperty));
}

} // namespace vorn
