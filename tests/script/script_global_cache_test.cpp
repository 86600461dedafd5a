// Variable nodes remember where they found their global. These cases change the globals
// table under a node that has already found its global and check that the node follows.

#include "game/script/script_error.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_vm.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using scripttest::callOnScriptThread;
using scripttest::programOf;

// Runs handlers that set, bump, drop and redeclare the global g, then checks that readG and bumpG
// work on its current value. The calls in a test build on one another: a machine keeps its globals
// between calls, and earlier calls let variable nodes find g before the table changes.
std::int32_t callForInteger(ScriptVM& vm, const ScriptProgram& program, std::string_view handler) {
    return requireInteger(callOnScriptThread(vm, program, handler, {}, "", "", true).value);
}

const char* const globalsProgram = "handler setG()\nglobal g\ng = 7\nreturn g\nendhandler\n"
                                   "handler readG()\nreturn g\nendhandler\n"
                                   "handler bumpG()\ng = g + 1\nreturn g\nendhandler\n"
                                   "handler renewG()\nglobal g\ng = 5\nreturn readG()\nendhandler\n"
                                   "handler dropAndRead()\nlocal x\nx = readG()\ndropglobal g\nglobal other\nother = 99\nglobal g\n"
                                   "return readG() + bumpG()\nendhandler\n";

TEST(ScriptGlobalCacheTest, DroppedAndRedeclaredGlobalIsReadAnew) {
    ScriptVM vm;
    const ScriptProgram program = programOf(globalsProgram);
    EXPECT_EQ(callForInteger(vm, program, "setG"), 7);
    EXPECT_EQ(callForInteger(vm, program, "bumpG"), 8);
    // readG and bumpG found g before; after the drop both must see the new g (0).
    EXPECT_EQ(callForInteger(vm, program, "dropAndRead"), 0 + 1);
    EXPECT_EQ(requireInteger(vm.global("g")), 1);
}

TEST(ScriptGlobalCacheTest, ReplacedGlobalsAreReadAnew) {
    ScriptVM vm;
    const ScriptProgram program = programOf(globalsProgram);
    EXPECT_EQ(callForInteger(vm, program, "setG"), 7);
    EXPECT_EQ(callForInteger(vm, program, "readG"), 7);
    ScriptGlobals replaced;
    replaced.emplace("g", makeInteger(40));
    vm.replaceGlobals(replaced);
    // bumpG has not run before in this test, so it looks up g for the first time and finds 40;
    // readG has, and must leave its old place to see 41.
    EXPECT_EQ(callForInteger(vm, program, "bumpG"), 41);
    EXPECT_EQ(callForInteger(vm, program, "readG"), 41);
    vm.replaceGlobals({});
    EXPECT_THROW(callForInteger(vm, program, "readG"), ScriptError);
}

TEST(ScriptGlobalCacheTest, MachinesSharingAProgramKeepTheirOwnGlobals) {
    ScriptVM first;
    ScriptVM second;
    const ScriptProgram program = programOf(globalsProgram);
    EXPECT_EQ(callForInteger(first, program, "setG"), 7);
    EXPECT_EQ(callForInteger(second, program, "renewG"), 5);
    EXPECT_EQ(callForInteger(first, program, "bumpG"), 8);
    EXPECT_EQ(callForInteger(second, program, "bumpG"), 6);
    // readG last ran for the second machine, inside renewG, so this call must go back to the first
    // machine's 8 and the next one to 6.
    EXPECT_EQ(callForInteger(first, program, "readG"), 8);
    EXPECT_EQ(callForInteger(second, program, "readG"), 6);
}

} // namespace
} // namespace vorn
