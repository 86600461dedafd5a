// Commands of the living world: the set, ticks, timers, walks and turns, balls.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

namespace vorn {

namespace {

// The opening handlers of the set, its floor and its scene run inside this call, so they are done
// before the calling script goes on.
ScriptValue openSetFile(GameHost& host, const ScriptArguments& args, bool) {
    host.openSetNamed(rawText(args, 0));
    return makeInteger(0);
}

// With no set open this does nothing and still answers 0.
ScriptValue closeSetFile(GameHost& host, const ScriptArguments&, bool) {
    host.closeSet();
    return makeInteger(0);
}

ScriptValue tick(GameHost& host, const ScriptArguments&, bool) {
    host.updateTick(true);
    return makeInteger(0);
}

// The arguments are kind, name, handler and ticks. A timer of the same kind and name is replaced,
// and a tick count below 1 is raised to 1.
ScriptValue setTimer(GameHost& host, const ScriptArguments& args, bool) {
    host.setTimer(argText(args, 0), argText(args, 1), argText(args, 2), argInt(args, 3));
    return makeInteger(0);
}

ScriptValue killTimer(GameHost& host, const ScriptArguments& args, bool) {
    // The original reads its arguments while scanning the timers: none are read without one.
    if (!host.timers.empty()) host.killTimers(argText(args, 0), argText(args, 1));
    return makeInteger(0);
}

ScriptValue walkToStar(GameHost& host, const ScriptArguments& args, bool) {
    const std::string& star = rawText(args, 1);
    // The star is resolved before the old motion is removed, so if that fails the figure keeps the
    // motion it had.
    const StarPoint target = host.resolveStar(star);
    host.removeMotions(argText(args, 0));
    host.walkToStar(host.figure(rawText(args, 0), true), target, foldName(star));
    return makeInteger(0);
}

ScriptValue stopWalk(GameHost& host, const ScriptArguments& args, bool) {
    host.removeMotions(argText(args, 0));
    return makeInteger(0);
}

ScriptValue turnActor(GameHost& host, const ScriptArguments& args, bool) {
    host.removeMotions(argText(args, 0));
    FigureState& actor = host.figure(rawText(args, 0), true);
    // Facings run from 0 to 255, and the mask wraps other values round: 256 becomes 0, 300 becomes
    // 44 and -1 becomes 255.
    host.turnActor(actor, argInt(args, 1) & 0xFF, actor.location);
    return makeInteger(0);
}

ScriptValue makeBall(GameHost& host, const ScriptArguments& args, bool) {
    bool usable = args.size() == 7 && args[0].isString();
    // The count is tested first and the loop stops at the first misfit, so no argument beyond the
    // list is read.
    for (std::size_t i = 1; usable && i < 7; ++i) usable = args[i].kind == ScriptValue::Integer;
    if (!usable) throw ScriptError(14, "makeball requires a prop and six integers");
    std::array<std::int32_t, 6> flight{};
    // Argument 0 is the prop, so arguments 1 to 6 fill places 0 to 5.
    for (std::size_t i = 0; i < flight.size(); ++i) flight[i] = args[i + 1].number;
    host.startBall(rawText(args, 0), flight);
    return makeInteger(0);
}

ScriptValue stopBall(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 1 || !args[0].isString()) throw ScriptError(14, "stopball requires one name");
    host.stopBalls(argText(args, 0));
    return makeInteger(0);
}

} // namespace

const std::vector<HostCommandEntry>& worldCommands() {
    static const std::vector<HostCommandEntry> commands{
        {12032, openSetFile}, {12033, closeSetFile}, {12052, tick},       {12005, setTimer},
        {12011, killTimer},   {12006, walkToStar},   {12010, stopWalk},   {12072, turnActor},
        {12007, makeBall},    {12012, stopBall},
    };
    return commands;
}

} // namespace vorn
