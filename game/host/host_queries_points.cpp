// Queries on packed points, angles and numbers: pure arithmetic on their arguments.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"
#include "game/host/host_geometry.hpp"

#include "game/script/script_error.hpp"

namespace vorn {

namespace {

// Wraps the geometry functions as script commands: the handlers read integers from the arguments,
// pass them on and wrap the result as an integer. The host parameter is unnamed because nothing
// here reads or changes the game's state, so equal arguments give equal results. Points travel as
// single packed integers, which makePoint builds and pointX and pointY take apart.
ScriptValue pointXOf(GameHost&, const ScriptArguments& args, bool) { return makeInteger(pointX(argInt(args, 0))); }

ScriptValue pointYOf(GameHost&, const ScriptArguments& args, bool) { return makeInteger(pointY(argInt(args, 0))); }

ScriptValue makePointOf(GameHost&, const ScriptArguments& args, bool) {
    return makeInteger(makePoint(argInt(args, 0), argInt(args, 1)));
}

ScriptValue bearingOf(GameHost&, const ScriptArguments& args, bool) {
    const std::int32_t from = argInt(args, 0);
    const std::int32_t to = argInt(args, 1);
    // The differences are second point minus first, so the bearing runs from the first to the
    // second. From (3, 4) to (10, 4) it is the bearing of (7, 0); swapping the arguments turns
    // that into (-7, 0).
    return makeInteger(bearing(pointX(to) - pointX(from), pointY(to) - pointY(from)));
}

ScriptValue pointDistanceOf(GameHost&, const ScriptArguments& args, bool) {
    return makeInteger(pointDistance(argInt(args, 0), argInt(args, 1)));
}

ScriptValue polarXOf(GameHost&, const ScriptArguments& args, bool) {
    return makeInteger(polarX(argInt(args, 0), argInt(args, 1)));
}

ScriptValue polarYOf(GameHost&, const ScriptArguments& args, bool) {
    return makeInteger(polarY(argInt(args, 0), argInt(args, 1)));
}

ScriptValue squareRootOf(GameHost&, const ScriptArguments& args, bool) {
    // Checks the number and type of its arguments itself, so text or an extra argument gives error
    // 14.
    if (args.size() != 1 || args[0].kind != ScriptValue::Integer) throw ScriptError(14, "sqrt requires one integer");
    return makeInteger(scriptSquareRoot(args[0].number));
}

} // namespace

const std::vector<HostCommandEntry>& pointQueries() {
    static const std::vector<HostCommandEntry> commands{
        {20002, pointXOf},  {20003, pointYOf},  {20004, makePointOf}, {20071, bearingOf},
        {20081, pointDistanceOf}, {20061, polarXOf}, {20062, polarYOf}, {20108, squareRootOf},
    };
    return commands;
}

} // namespace vorn
