#pragma once
// What the script suites share: programs from the script text form, and top-level calls
// run on a script thread as the game runs them.

#include "game/formats/resource_bytes.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_thread.hpp"
#include "game/script/script_vm.hpp"
#include "tools/authoring/script_assembler.hpp"

#include <string_view>
#include <utility>
#include <vector>

namespace vorn::scripttest {

inline ScriptProgram programOf(std::string_view text) {
    const std::vector<std::uint8_t> record = authoring::assembleScript(text);
    return ScriptProgram(ResourceBytes{record.data(), record.size()});
}

// ScriptVM::call on a script thread; what it throws is rethrown here.
inline ScriptResult callOnScriptThread(ScriptVM& vm, const ScriptProgram& program, std::string_view name,
                                       std::vector<ScriptValue> args, std::string_view me, std::string_view target,
                                       bool wantValue) {
    return runOnScriptThread([&] { return vm.call(program, name, std::move(args), me, target, wantValue); });
}

} // namespace vorn::scripttest
