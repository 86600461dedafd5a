#pragma once
// The script interpreter: runs compiled handlers of ScriptPrograms.
//
// One ScriptVM holds the globals shared by every script, the engine builtins bound per
// command opcode and the one message router. Every top-level call gets a fresh budget of
// work units; call depth and loop nesting are bounded, so no script can hang or overflow
// the engine. Builtins and the router may call back into `call` while a call runs; such
// nested calls share the running budget.
//
// Not synchronised: one thread at a time runs scripts. Script work belongs on a script
// thread (script_thread.hpp), whose stack holds the deepest script the limits allow.

#include "game/script/script_call.hpp"
#include "game/script/script_names.hpp"
#include "game/script/script_program.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vorn {

class ScriptVM {
public:
    ScriptVM();

    // Work units one top-level call may spend.
    std::int64_t instructionBudget = 1000000;
    // The most handler activations at once. Fixed: the script thread's stack is sized for
    // this depth (script_thread.hpp).
    static constexpr std::uint64_t callDepthLimit = 64;

    // ScriptError 1 "duplicate builtin binding" when the opcode already has one.
    void bindBuiltin(std::uint16_t opcode, ScriptBuiltin builtin);
    void unbindBuiltin(std::uint16_t opcode);
    // Makes room for `count` bindings in all, so that binding a whole command set at start-up
    // regrows nothing.
    void reserveBuiltins(std::size_t count);
    // An empty router clears it; fails with ScriptError 1 while any handler runs.
    void setRouter(ScriptRouter router);

    // Runs the handler `name` of the program. A program without it gives a result that
    // is neither handled nor returned but passed.
    ScriptResult call(const ScriptProgram& program, std::string_view name, std::vector<ScriptValue> args,
                      std::string_view me, std::string_view target, bool wantValue);
    // The same for a handler the caller has looked up itself (`ScriptProgram::compiledHandler`
    // with the folded name), into the caller's result: the router returns that very object,
    // with no copy of a result whose flags were written a moment ago. The arguments are
    // copied, not consumed, so a caller can offer the same ones to several programs in turn.
    void callHandler(ScriptResult& result, const ScriptProgram& program, const CompiledHandler& handler,
                     std::string_view foldedName, const std::vector<ScriptValue>& args, std::string_view me,
                     std::string_view target, bool wantValue);

    // ScriptError 9 "global not found" when absent.
    ScriptValue global(std::string_view name) const;
    bool hasGlobal(std::string_view name) const;
    ScriptGlobals globals() const;
    void replaceGlobals(ScriptGlobals table);

    struct Impl;

private:
    std::shared_ptr<Impl> impl_;
};

} // namespace vorn
