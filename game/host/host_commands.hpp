#pragma once
// The built-in commands the host binds into the interpreter, in groups; each group lists
// its opcodes with the function serving each.

#include "game/host/host_arguments.hpp"
#include "game/script/script_value.hpp"

#include <cstdint>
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

} // namespace vorn
