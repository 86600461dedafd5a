#pragma once
// A host on a fixture game with a consumer that records every media request.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"
#include "game/script/script_error.hpp"
#include "tests/support/fixture_game.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vorn::testing {

struct RecordedHost {
    std::vector<GameHost::Media> media;
    std::unique_ptr<GameHost> host;

    explicit RecordedHost(const FixtureGame& game)
        : host(std::make_unique<GameHost>(game.folder(), [this](const GameHost::Media& request) {
              media.push_back(request);
          })) {}

    GameHost* operator->() { return host.get(); }

    // Calls a handler of the boot script the way the headless runner does.
    ScriptResult callBoot(const std::string& handler, std::vector<ScriptValue> args = {}) {
        return host->call(host->bootContext, handler, std::move(args), "boot", "", true, true);
    }

    // Runs a boot handler as a statement, wanting no value.
    void runBoot(const std::string& handler) { host->call(host->bootContext, handler, {}, "boot", "", false, true); }

    std::string global(const std::string& name) const {
        const ScriptValue value = host->vm.global(name);
        return value.isString() ? value.text : decimalText(value.number);
    }
};

// A script that appends "event:me" to the global "trail" for each listed event.
inline std::string tracing(const std::vector<std::string>& events) {
    std::string script;
    for (const std::string& event : events)
        script += "handler " + event + "()\nglobal trail\ntrail = trail & \"" + event + ":\" & me & \" \"\nendhandler\n";
    return script;
}

// A boot handler that starts the trail empty.
inline const std::string bootPrelude = "handler boot()\nglobal trail\ntrail = \"\"\nendhandler\n";

// The message of the failure `action` raises, with a script error's code in front (unlike
// failureOf, which gives the message alone).
template <typename Action> std::string codedFailureOf(Action&& action) {
    try {
        action();
    } catch (const ScriptError& error) {
        return decimalText(error.code()) + " " + error.what();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

// The text a boot handler returns, or the failure it raises.
inline std::string answerOf(RecordedHost& host, const std::string& handler, std::vector<ScriptValue> args = {}) {
    std::string answer;
    const std::string failure = codedFailureOf([&] { answer = host.callBoot(handler, std::move(args)).value.text; });
    return failure == "no failure" ? answer : failure;
}

// A value as one comparable text: "i:N", "s:TEXT" or "b:N".
inline std::string shown(const ScriptValue& value) {
    if (value.isString()) return "s:" + value.text;
    return (value.kind == ScriptValue::Boolean ? "b:" : "i:") + decimalText(value.number);
}

// Runs a property command or value query straight from its group, without a script around
// it (so without the "host opcode" prefix): its value as `shown` gives it, or its failure
// as codedFailureOf gives it.
inline std::string runCommand(GameHost& host, std::uint16_t opcode, const ScriptArguments& args) {
    for (const auto* group : {&pointQueries(), &textQueries(), &applicationQueries(), &worldQueries(), &openThingQueries(),
                              &setQueries(), &hitQueries(), &figurePropertyCommands(), &hostPropertyCommands()})
        for (const HostCommandEntry& entry : *group)
            if (entry.opcode == opcode) {
                std::string answer;
                const std::string failure = codedFailureOf([&] { answer = shown(entry.command(host, args, true)); });
                return failure == "no failure" ? answer : failure;
            }
    return "unbound " + decimalText(opcode);
}

} // namespace vorn::testing
