// Fuzzes a script record end to end: decoding, corrections, the program build, compiling
// every handler and running each with a small work budget, a builtin for every command
// opcode and a router that answers every message.
//
// Only the named failures may come out; anything else escapes and is reported.

#include "game/script/script_error.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_vm.hpp"
#include "fuzz/script_stack_worker.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr std::size_t maxInputBytes = 64 * 1024;
constexpr std::int64_t fuzzBudget = 20000;

bool isNamedPlainFailure(const char* message) {
    static const char* const named[] = {
        "byte range outside resource", "nonzero script padding", "script string offset",
        "Pascal string exceeds field", vorn::budgetExhaustedMessage, vorn::divisionOverflowMessage,
    };
    for (const char* name : named)
        if (std::strcmp(message, name) == 0) return true;
    return false;
}

bool isKnownCode(std::uint16_t code) {
    static const std::uint16_t codes[] = {1, 2, 3, 4, 5, 6, 9, 14, 26, 27, 28, 29, 30, 31, 37, 44, 55};
    for (const std::uint16_t known : codes)
        if (code == known) return true;
    return false;
}

template <typename Step> void expectNamedFailures(Step step) {
    try {
        step();
    } catch (const vorn::ScriptError& error) {
        if (!isKnownCode(error.code())) std::abort();
    } catch (const std::runtime_error& error) {
        if (!isNamedPlainFailure(error.what())) std::abort();
    }
}

void bindEverything(vorn::ScriptVM& vm) {
    const vorn::ScriptBuiltin echo = [](const std::vector<vorn::ScriptValue>& args, bool) {
        return args.empty() ? vorn::ScriptValue{} : args.front();
    };
    for (std::uint16_t opcode = 12001; opcode <= 12088; ++opcode) vm.bindBuiltin(opcode, echo);
    for (std::uint16_t opcode = 16001; opcode <= 16053; ++opcode) vm.bindBuiltin(opcode, echo);
    for (std::uint16_t opcode = 20001; opcode <= 20108; ++opcode) vm.bindBuiltin(opcode, echo);
    vm.setRouter([](const vorn::ScriptRoute& route) {
        vorn::ScriptResult result;
        result.handled = true;
        result.returnedValue = route.wantValue;
        return result;
    });
}

// Binding every builtin is costly; the two interpreters are made once and their globals
// emptied before each input, the only state a finished call leaves behind.
struct Interpreters {
    vorn::ScriptVM plain;
    vorn::ScriptVM bound;
    Interpreters() {
        bindEverything(bound);
        plain.instructionBudget = fuzzBudget;
        bound.instructionBudget = fuzzBudget;
    }
};

void runInput(const std::uint8_t* data, std::size_t size) {
    static Interpreters* const interpreters = new Interpreters();
    vorn::ScriptVM& plain = interpreters->plain;
    vorn::ScriptVM& bound = interpreters->bound;
    plain.replaceGlobals({});
    bound.replaceGlobals({});
    expectNamedFailures([&] {
        const vorn::ScriptProgram program(vorn::ResourceBytes{data, size});
        const std::vector<vorn::ScriptToken>& tokens = program.tokens();
        std::vector<std::string> names;
        for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
            if (tokens[i].kind == vorn::token::Handler) names.push_back(vorn::foldName(tokens[i + 1].text));

        for (const std::string& name : names) {
            const vorn::CompiledHandler* handler = nullptr;
            expectNamedFailures([&] { handler = program.compiledHandler(name); });
            if (handler == nullptr) continue;
            std::vector<vorn::ScriptValue> args;
            for (std::size_t i = 0; i < handler->parameters.size(); ++i)
                args.push_back(i % 3 == 0 ? vorn::makeInteger(static_cast<std::int32_t>(i))
                                          : i % 3 == 1 ? vorn::makeString("Fuzz") : vorn::makeBoolean(true));
            for (const bool wantValue : {true, false}) {
                expectNamedFailures([&] { plain.call(program, name, args, "me", "target", wantValue); });
                expectNamedFailures([&] { bound.call(program, name, args, "me", "target", wantValue); });
            }
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > maxInputBytes) return 0;
    // The deepest script the interpreter accepts needs the script thread's stack.
    vorn::fuzzing::runOnScriptStack([&] { runInput(data, size); });
    return 0;
}
