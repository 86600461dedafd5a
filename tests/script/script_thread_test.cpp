// The script thread: results and failures come back to the caller, and its stack holds
// the deepest script the interpreter accepts, whatever the build.

#include "game/script/script_error.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_thread.hpp"
#include "game/script/script_vm.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <future>
#include <iostream>
#include <system_error>

namespace vorn {
namespace {

using scripttest::programOf;

std::uintptr_t stackPosition() { return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)); }

TEST(ScriptThreadTest, ResultsAndFailuresReachTheCaller) {
    EXPECT_EQ(runOnScriptThread([] { return std::string("done"); }), "done");
    int ran = 0;
    runOnScriptThread([&ran] { ++ran; });
    EXPECT_EQ(ran, 1);

    try {
        runOnScriptThread([]() -> int { throw ScriptError(44, "native script call-depth limit"); });
        FAIL() << "the script error was lost";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.code(), 44);
        EXPECT_STREQ(error.what(), "native script call-depth limit");
    }
    // Cancelled is outside the standard hierarchy and must still arrive.
    EXPECT_THROW(runOnScriptThread([] { throw Cancelled{}; }), Cancelled);
}

TEST(ScriptThreadTest, JoiningRules) {
    ScriptThread thread([] { throw std::runtime_error("from the script"); });
    EXPECT_TRUE(thread.joinable());
    EXPECT_THROW(thread.join(), std::runtime_error);
    EXPECT_FALSE(thread.joinable());
    EXPECT_NO_THROW(thread.join()); // a second join does nothing

    // The thread cannot wait for itself.
    std::promise<ScriptThread*> started;
    std::shared_future<ScriptThread*> running = started.get_future().share();
    std::error_code selfJoin;
    ScriptThread self([&] {
        try {
            running.get()->join();
        } catch (const std::system_error& error) {
            selfJoin = error.code();
        }
    });
    started.set_value(&self);
    self.join();
    EXPECT_EQ(selfJoin, std::make_error_code(std::errc::resource_deadlock_would_occur));
}

// The deepest script the interpreter accepts: 64 activations, each nesting blocks to the
// compiler's bound and, in the innermost block, returning an expression of the compiler's
// greatest height whose innermost node calls the next activation. The last activation
// calls a builtin there instead, which notes how far down the stack it runs.
struct DeepShape {
    const char* name;
    std::function<std::string(const std::string&)> wrap; // one more level around an operand
    int wraps;                                            // as many as the height bound allows
};

struct DeepBlock {
    const char* name;
    const char* open;
    const char* close;
};

std::string deepestScript(const DeepBlock& block, const DeepShape& shape, int blocks, int wraps) {
    const auto expression = [&](const std::string& leaf) {
        std::string text = leaf;
        for (int i = 0; i < wraps; ++i) text = shape.wrap(text);
        return text;
    };
    std::string program = "handler level(n)\n";
    for (int i = 0; i < blocks; ++i) program += std::string(block.open) + "\n";
    program += "if n = 0\nreturn " + expression("@16005()") + "\nelse\nreturn " + expression("level(n - 1)") +
               "\nendif\n";
    for (int i = 0; i < blocks; ++i) program += std::string(block.close) + "\n";
    return program + "endhandler\n";
}

TEST(ScriptThreadTest, DeepestScriptFitsTheScriptStack) {
    const DeepBlock blockKinds[] = {
        {"if", "if true", "endif"},
        {"switch", "switch 1\ncase 1", "endswitch"},
    };
    // The height bound is 128 and the leaf level(n - 1) is 3 high.
    const DeepShape shapes[] = {
        {"sums", [](const std::string& x) { return "1 + ( " + x + " )"; }, 125},
        {"negations", [](const std::string& x) { return "- " + x; }, 125},
        {"builtins", [](const std::string& x) { return "@16001(" + x + ")"; }, 125},
        {"messages", [](const std::string& x) { return "@20084(\"r\", h(" + x + "))"; }, 62},
    };
    // The handler's body is the first block level; the if around the return the last.
    const int blocks = 62;
    std::size_t deepest = 0;
    for (const DeepBlock& block : blockKinds) {
        for (const DeepShape& shape : shapes) {
            const std::string label = std::string(block.name) + " " + shape.name;
            const ScriptProgram program = programOf(deepestScript(block, shape, blocks, shape.wraps));
            ScriptVM vm;
            vm.bindBuiltin(16001, [](const std::vector<ScriptValue>& args, bool) { return args.at(0); });
            vm.setRouter([](const ScriptRoute&) {
                ScriptResult result;
                result.handled = true;
                result.returnedValue = true;
                return result;
            });
            std::uintptr_t bottom = 0;
            vm.bindBuiltin(16005, [&bottom](const std::vector<ScriptValue>&, bool) {
                bottom = stackPosition();
                return makeInteger(0);
            });
            std::uintptr_t top = 0;
            const std::string outcome = runOnScriptThread([&]() -> std::string {
                top = stackPosition();
                try {
                    vm.call(program, "level", {makeInteger(63)}, "", "", true);
                } catch (const std::exception& error) {
                    return error.what();
                }
                return "ok";
            });
            ASSERT_EQ(outcome, "ok") << label;
            ASSERT_NE(bottom, 0u) << label;
            const std::size_t used = top - bottom;
            std::cout << "[ stack    ] deepest script, " << label << ": " << used / 1024 << " KiB\n";
            deepest = std::max(deepest, used);

            // The script really is at the bounds: one more level of either kind does not compile,
            // and one more activation fails with the call-depth error.
            const auto compileFailure = [&](const std::string& text) {
                try {
                    programOf(text).compiledHandler("level");
                } catch (const ScriptError& error) {
                    return std::to_string(error.code()) + " " + error.what();
                }
                return std::string("compiled");
            };
            EXPECT_EQ(compileFailure(deepestScript(block, shape, blocks + 1, shape.wraps)),
                      "1 handler level: script nesting too deep") << label;
            EXPECT_EQ(compileFailure(deepestScript(block, shape, blocks, shape.wraps + 1)),
                      "1 handler level: script nesting too deep") << label;
            EXPECT_THROW(
                {
                    try {
                        scripttest::callOnScriptThread(vm, program, "level", {makeInteger(64)}, "", "", true);
                    } catch (const ScriptError& error) {
                        EXPECT_EQ(error.code(), 44) << label;
                        throw;
                    }
                },
                ScriptError);
        }
    }
    // A wide margin stays for the frames the host adds when it calls back into the
    // interpreter from a builtin or the router.
    EXPECT_LT(deepest * 3, scriptThreadStackBytes);
}

// The thread has the stack it promises, far beyond an ordinary thread's: work may use a
// quarter of it. Each level keeps a
// block of stack alive (its address escapes) across the next level.
[[gnu::noinline]] std::uintptr_t descend(std::size_t levels) {
    char block[16 * 1024];
    block[0] = static_cast<char>(levels);
    asm volatile("" : : "r"(block) : "memory");
    if (levels == 0) return stackPosition();
    const std::uintptr_t deepest = descend(levels - 1);
    asm volatile("" : : "r"(block) : "memory");
    return deepest;
}

TEST(ScriptThreadTest, WorkMayUseAQuarterOfTheStack) {
    std::uintptr_t top = 0;
    const std::uintptr_t bottom = runOnScriptThread([&top] {
        top = stackPosition();
        return descend(scriptThreadStackBytes / 4 / (16 * 1024));
    });
    EXPECT_GE(top - bottom, scriptThreadStackBytes / 4);
}

} // namespace
} // namespace vorn
