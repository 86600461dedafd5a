#pragma once
// What a handler call produces and how the interpreter reaches the engine: the builtins
// bound per command opcode and the one router for messages to other entities.

#include "game/script/script_value.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vorn {

struct ScriptResult {
    ScriptValue value;          // the returned value when returnedValue, else Integer 0
    bool handled = false;       // a handler of that name existed and ran
    bool passed = false;        // ended by pass, or no handler of that name existed
    bool returnedValue = false; // ended by a return statement
};

// The result of asking for a handler a program does not have.
inline ScriptResult missingHandlerResult() {
    ScriptResult result;
    result.passed = true;
    return result;
}

// A message to another entity, or a call the running program cannot serve itself.
struct ScriptRoute {
    std::uint16_t opcode = 0;        // the sending command; 0 for a containment fallback
    std::uint16_t handlerOpcode = 0; // the deferred call's command opcode, else 0
    std::string recipient;           // as the sender evaluated it; empty for fallbacks
    std::string button;              // the button form's button name; else empty
    std::string handler;             // folded handler (or command) name at the recipient
    std::string me;
    std::string target;
    std::vector<ScriptValue> args;   // already evaluated in the sender's frame
    bool wantValue = false;          // the form stood inside an expression
};

using ScriptBuiltin = std::function<ScriptValue(const std::vector<ScriptValue>& args, bool wantValue)>;
using ScriptRouter = std::function<ScriptResult(const ScriptRoute& route)>;

} // namespace vorn
