#pragma once
// The built-in commands the host binds into the interpreter, in groups; each group lists
// its opcodes with the function serving each.

#include "game/host/host_arguments.hpp"
#include "game/script/script_value.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class GameHost;

using HostCommand = ScriptValue (*)(GameHost& host, const ScriptArguments& args, bool wantValue);

struct HostCommandEntry {
    std::uint16_t opcode;
    HostCommand command;
};

// Opening and closing casts, shops, the stage and the puppet; cloning figures.
const std::vector<HostCommandEntry>& entityCommands();
// Checks that figures, entities and their scripts are open.
const std::vector<HostCommandEntry>& entityCheckCommands();
// Sound banks, sounds, voices and themes.
const std::vector<HostCommandEntry>& soundCommands();
// Visual effects, palette overrides, fades and texts on flats.
const std::vector<HostCommandEntry>& pictureCommands();
// Messages, timing and requests to the application.
const std::vector<HostCommandEntry>& applicationCommands();
// The set, ticks, timers, walks and turns, balls.
const std::vector<HostCommandEntry>& worldCommands();

// The properties of actors and props.
const std::vector<HostCommandEntry>& figurePropertyCommands();
// Host properties, registers, compass and scene, sound levels, pausing.
const std::vector<HostCommandEntry>& hostPropertyCommands();
// Queries on points, angles and numbers; on texts; answered by the application.
const std::vector<HostCommandEntry>& pointQueries();
const std::vector<HostCommandEntry>& textQueries();
const std::vector<HostCommandEntry>& applicationQueries();
// Queries on walks, timers, balls, ticks, files and the checkers opponent.
const std::vector<HostCommandEntry>& worldQueries();
// Queries on open figures, casts, shops, flats, puppet scripts and sound banks.
const std::vector<HostCommandEntry>& openThingQueries();
// Queries on the open set's scenes, the camera and stars; hit tests.
const std::vector<HostCommandEntry>& setQueries();
const std::vector<HostCommandEntry>& hitQueries();

// The checkers plug-in's answer for its arguments ("checkmove", board, lookahead, side);
// the statement form shares it. ScriptError 14 "unsupported native plugin or invalid
// checkmove arguments", code 4 for a first argument that is not a String.
std::string nativePluginMove(const ScriptArguments& args);

} // namespace vorn
