// Queries on the living world: walks, timers, balls, the tick counter, the last movie's
// answer, the game's files and the checkers opponent.

#include "game/host/checkers.hpp"
#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <algorithm>

namespace vorn {

namespace {

// Answers script queries from state held in the host: a handler takes the host and the script's
// arguments, looks in a list, counter or property and wraps the answer as a script value. The
// numbers in the table returned by worldQueries select the handler. The two walk queries share one
// search over the motions, and the ball queries look only at active slots. The checkers query uses
// no host state and hands its arguments to checkersMove.
constexpr std::int32_t lastMovieAnswerProperty = 20083;

// The pointer leads into host.motions, so use it before anything adds or removes a motion. Paused
// motions and pure turns match too, so walking answers true for them.
const ActorMotion* firstMotionOf(const GameHost& host, const std::string& actor) {
    const auto found = std::find_if(host.motions.begin(), host.motions.end(),
                                    [&](const ActorMotion& motion) { return motion.actor == actor; });
    return found == host.motions.end() ? nullptr : &*found;
}

ScriptValue walking(GameHost& host, const ScriptArguments& args, bool) {
    return makeBoolean(firstMotionOf(host, argText(args, 0)) != nullptr);
}

ScriptValue walkDestination(GameHost& host, const ScriptArguments& args, bool) {
    const ActorMotion* motion = firstMotionOf(host, argText(args, 0));
    return makeString(motion != nullptr ? motion->destination : "none");
}

ScriptValue timerExists(GameHost& host, const ScriptArguments& args, bool) {
    const std::string kind = argText(args, 0);
    const std::string name = argText(args, 1);
    return makeBoolean(std::any_of(host.timers.begin(), host.timers.end(),
                                   [&](const Timer& timer) { return timer.kind == kind && timer.name == name; }));
}

ScriptValue ballActive(GameHost& host, const ScriptArguments& args, bool) {
    const std::string prop = argText(args, 0);
    return makeBoolean(std::any_of(host.balls.begin(), host.balls.end(),
                                   [&](const BallSlot& slot) { return slot.active && slot.prop == prop; }));
}

ScriptValue ballCount(GameHost& host, const ScriptArguments&, bool) {
    return makeInteger(static_cast<std::int32_t>(
        std::count_if(host.balls.begin(), host.balls.end(), [](const BallSlot& slot) { return slot.active; })));
}

ScriptValue ballAt(GameHost& host, const ScriptArguments& args, bool) {
    // Counts down over the active slots only. With slots 0 and 3 active, an argument of 2 drops to
    // 1 at slot 0 and to 0 at slot 3, whose prop is returned. Arguments below 1 act as 1.
    std::int32_t wanted = std::max(argInt(args, 0), 1);
    for (const BallSlot& slot : host.balls)
        if (slot.active && --wanted == 0) return makeString(slot.prop);
    return makeString("none");
}

ScriptValue tickCount(GameHost& host, const ScriptArguments&, bool) {
    // Keeps the low 32 bits, so a count past 2147483647 reaches the script as a negative number.
    return makeInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(host.tickCount)));
}

ScriptValue actionFrame(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 1 || args[0].kind != ScriptValue::Integer || (args[0].number != 1 && args[0].number != 2))
        throw ScriptError(14, "actionframe selector must be 1 or 2");
    const auto answer = host.properties.find(lastMovieAnswerProperty);
    if (answer == host.properties.end()) return makeBoolean(false);
    // Selector 1 reads bit 0 and selector 2 reads bit 1. A stored 2 (binary 10) therefore gives
    // false for 1 and true for 2.
    return makeBoolean(((static_cast<std::uint32_t>(answer->second.number) >> (args[0].number - 1)) & 1u) != 0);
}

// A question, never a failure: a missing file and a bad argument alike answer false.
ScriptValue resourceExists(GameHost& host, const ScriptArguments& args, bool) {
    try {
        // The result is dropped, since only whether the call throws matters. argText stays inside
        // the try so that its exceptions also become false.
        host.findResource(argText(args, 0));
        return makeBoolean(true);
    } catch (const std::exception&) {
        return makeBoolean(false);
    }
}

ScriptValue nativePlugin(GameHost&, const ScriptArguments& args, bool) { return makeString(nativePluginMove(args)); }

} // namespace

std::string nativePluginMove(const ScriptArguments& args) {
    const bool named = !args.empty() && argText(args, 0) == "checkmove";
    // The size test must come before the indexed ones, which would otherwise read past the end of
    // a short list.
    if (!named || args.size() != 4 || !args[1].isString() || args[2].isString() || args[3].isString())
        throw ScriptError(14, "unsupported native plugin or invalid checkmove arguments");
    return checkersMove(args[1].text, args[2].number, args[3].number);
}

const std::vector<HostCommandEntry>& worldQueries() {
    static const std::vector<HostCommandEntry> commands{
        {20009, walking},   {20099, walkDestination}, {20010, timerExists}, {20011, ballActive},
        {20101, ballCount}, {20104, ballAt},          {20074, tickCount},   {20083, actionFrame},
        {20067, resourceExists}, {20098, nativePlugin},
    };
    return commands;
}

} // namespace vorn
