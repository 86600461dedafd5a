// Binding the router and the built-in commands, and the error wrapper around every command.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <stdexcept>

namespace vorn {

namespace {

// A command's failure names the command: "host opcode N: " before the message, with the
// script error's code kept. Cancelled is no std::exception and passes untouched.
ScriptValue runCommand(GameHost& host, std::uint16_t opcode, HostCommand command, const ScriptArguments& args,
                       bool wantValue) {
    try {
        return command(host, args, wantValue);
    } catch (const ScriptError& error) {
        rethrowWithPrefix(error, "host opcode " + decimalText(opcode) + ": ");
    } catch (const std::exception& error) {
        throw std::runtime_error("host opcode " + decimalText(opcode) + ": " + error.what());
    }
}

} // namespace

void GameHost::bind() {
    vm.setRouter([this](const ScriptRoute& message) { return route(message); });
    for (const auto* group : {&entityCommands(), &applicationCommands(), &worldCommands()})
        for (const HostCommandEntry& entry : *group)
            vm.bindBuiltin(entry.opcode, [this, entry](const ScriptArguments& args, bool wantValue) {
                return runCommand(*this, entry.opcode, entry.command, args, wantValue);
            });
}

} // namespace vorn
