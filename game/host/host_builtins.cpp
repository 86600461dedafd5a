// Binding the router and the built-in commands, and the error wrapper around every command.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <stdexcept>

namespace vorn {

namespace {

// A command's failure names the command: "host opcode N: " before the message, with the
// script error's code kept. Cancelled is no std::exception and passes untouched.
template <typename Command>
ScriptValue runCommand(std::uint16_t opcode, const Command& command) {
    try {
        return command();
    } catch (const ScriptError& error) {
        rethrowWithPrefix(error, "host opcode " + decimalText(opcode) + ": ");
    } catch (const std::exception& error) {
        throw std::runtime_error("host opcode " + decimalText(opcode) + ": " + error.what());
    }
}

} // namespace

void GameHost::bind() {
    vm.setRouter([this](const ScriptRoute& message) { return route(message); });
    const auto groups = {&entityCommands(), &entityCheckCommands(), &applicationCommands(), &worldCommands(),
                         &soundCommands(), &pictureCommands(), &figurePropertyCommands(),
                         &hostPropertyCommands(), &pointQueries(), &textQueries(), &applicationQueries(),
                         &worldQueries(), &openThingQueries(), &setQueries(), &hitQueries()};
    std::size_t commandCount = 0;
    for (const auto* group : groups) commandCount += group->size();
    vm.reserveBuiltins(commandCount);
    for (const auto* group : groups)
        // The tables are built once and never change, so each binding holds just two
        // pointers, small enough for the binding to be stored without an allocation.
        for (const HostCommandEntry& entry : *group)
            vm.bindBuiltin(entry.opcode, [this, command = &entry](const ScriptArguments& args, bool wantValue) {
                return runCommand(command->opcode, [&] { return command->command(*this, args, wantValue); });
            });
}

void GameHost::bindCommand(std::uint16_t opcode, ScriptBuiltin command) {
    vm.bindBuiltin(opcode, [opcode, command = std::move(command)](const ScriptArguments& args, bool wantValue) {
        return runCommand(opcode, [&] { return command(args, wantValue); });
    });
}

} // namespace vorn
