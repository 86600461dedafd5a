// How scripts reach the engine: builtins per opcode with their context ranges, message
// forms and the containment fallback through the router, and the binding rules.

#include "game/script/script_error.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_vm.hpp"
#include "tools/authoring/script_assembler.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

ScriptProgram programOf(std::string_view text) {
    const std::vector<std::uint8_t> record = authoring::assembleScript(text);
    return ScriptProgram(ResourceBytes{record.data(), record.size()});
}

std::string errorOf(ScriptVM& vm, const ScriptProgram& program, bool wantValue = true) {
    try {
        vm.call(program, "main", {}, "Me", "Tgt", wantValue);
    } catch (const ScriptError& error) {
        return std::to_string(error.code()) + " " + error.what();
    }
    return "no error";
}

ScriptProgram mainWith(const std::string& body) { return programOf("handler main()\n" + body + "endhandler\n"); }

TEST(ScriptEngineCallsTest, BuiltinsGetEvaluatedArgumentsAndTheContext) {
    ScriptVM vm;
    std::vector<std::string> calls;
    const auto record = [&calls](std::uint16_t opcode) {
        return [&calls, opcode](const std::vector<ScriptValue>& args, bool wantValue) {
            std::string line = std::to_string(opcode) + (wantValue ? " value" : " statement");
            for (const ScriptValue& arg : args) {
                line += ' ';
                line += std::to_string(arg.kind);
                line += ':';
                line += std::to_string(arg.number);
                line += arg.text;
            }
            calls.push_back(line);
            return makeInteger(static_cast<std::int32_t>(args.size()));
        };
    };
    vm.bindBuiltin(12001, record(12001));
    vm.bindBuiltin(16001, record(16001));
    vm.bindBuiltin(20002, record(20002));
    vm.bindBuiltin(12009, record(12009));
    const ScriptProgram program = mainWith("@12001(\"a\" & \"b\", 1 + 1)\n@16001()\n@visualeffect(effect3, 30)\n"
                                           "return @20002(true) + @16001(1, 2, 3)\n");
    const ScriptResult result = vm.call(program, "main", {}, "", "", true);
    EXPECT_EQ(result.value.number, 4);
    const std::vector<std::string> expected = {"12001 statement 1:0ab 0:2", "16001 statement",
                                               "12009 statement 0:24003 0:30", "20002 value 2:1",
                                               "16001 value 0:1 0:2 0:3"};
    EXPECT_EQ(calls, expected);
}

TEST(ScriptEngineCallsTest, CommandRangesAndUnboundOpcodes) {
    ScriptVM vm;
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {"return @12001()\n", "1 command unavailable in this dispatch context"},
        {"@20002()\n", "1 command unavailable in this dispatch context"},
        {"@12089()\n", "1 command unavailable in this dispatch context"},
        {"return @20109()\n", "1 command unavailable in this dispatch context"},
        {"return @16054()\n", "1 command unavailable in this dispatch context"},
        // Unbound: fails before the arguments are evaluated (1 / 0 would be code 55).
        {"@12002(1 / 0)\n", "1 unimplemented engine command opcode 12002 in main (me=Me, target=Tgt)"},
        {"return @20003(1 / 0)\n", "1 unimplemented engine command opcode 20003 in main (me=Me, target=Tgt)"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(vm, mainWith(c.body)), c.error) << c.body;
}

TEST(ScriptEngineCallsTest, BindingRules) {
    ScriptVM vm;
    const ScriptBuiltin builtin = [](const std::vector<ScriptValue>&, bool) { return makeInteger(1); };
    vm.bindBuiltin(16002, builtin);
    try {
        vm.bindBuiltin(16002, builtin);
        FAIL() << "a second binding was accepted";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_STREQ(error.what(), "duplicate builtin binding");
    }
    vm.unbindBuiltin(16002);
    vm.unbindBuiltin(16002); // silent when absent
    EXPECT_NO_THROW(vm.bindBuiltin(16002, builtin));

    // The router cannot change while a handler runs, but a builtin may re-enter the VM.
    const ScriptProgram program = mainWith("return @16003()\n");
    const ScriptProgram inner = programOf("handler inner()\nreturn 5\nendhandler\n");
    std::string routerFailure;
    vm.bindBuiltin(16003, [&](const std::vector<ScriptValue>&, bool) {
        try {
            vm.setRouter([](const ScriptRoute&) { return ScriptResult{}; });
        } catch (const ScriptError& error) {
            routerFailure = std::to_string(error.code()) + " " + error.what();
        }
        return vm.call(inner, "inner", {}, "", "", true).value;
    });
    EXPECT_EQ(vm.call(program, "main", {}, "", "", true).value.number, 5);
    EXPECT_EQ(routerFailure, "1 cannot replace router during active dispatch");
}

TEST(ScriptEngineCallsTest, NestedCallsShareTheBudget) {
    ScriptVM vm;
    vm.instructionBudget = 10;
    const ScriptProgram inner = programOf("handler spin()\nwhile true\nendwhile\nendhandler\n");
    std::int64_t spentBeforeFailure = 0;
    vm.bindBuiltin(16003, [&](const std::vector<ScriptValue>&, bool) {
        vm.call(inner, "spin", {}, "", "", false);
        return ScriptValue{};
    });
    const ScriptProgram program = mainWith("@16003()\n");
    try {
        vm.call(program, "main", {}, "", "", false);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "native script instruction budget exhausted");
        spentBeforeFailure = 1;
    }
    EXPECT_EQ(spentBeforeFailure, 1);
}

TEST(ScriptEngineCallsTest, MessageFormsBuildRoutes) {
    ScriptVM vm;
    std::vector<ScriptRoute> routes;
    vm.setRouter([&routes](const ScriptRoute& route) {
        routes.push_back(route);
        ScriptResult result;
        result.handled = true;
        result.returnedValue = route.wantValue;
        result.value = makeString("from " + route.recipient);
        return result;
    });
    const ScriptProgram program = mainWith("@12016(\"Door\", Open(1, \"x\"))\n"
                                           "@12066(7, @12001(2))\n"
                                           "@12068(\"Panel\", \"Ok\", press())\n"
                                           "@12067(wake())\n"
                                           "return @20084(\"Hall\", ask())\n");
    const ScriptResult result = vm.call(program, "main", {}, "Me", "Tgt", true);
    EXPECT_EQ(result.value.text, "from Hall");
    ASSERT_EQ(routes.size(), 5u);
    EXPECT_EQ(routes[0].opcode, 12016);
    EXPECT_EQ(routes[0].recipient, "Door");
    EXPECT_EQ(routes[0].handler, "open");
    EXPECT_EQ(routes[0].handlerOpcode, 0);
    ASSERT_EQ(routes[0].args.size(), 2u);
    EXPECT_EQ(routes[0].args[1].text, "x");
    EXPECT_EQ(routes[0].me, "Me");
    EXPECT_EQ(routes[0].target, "Tgt");
    EXPECT_FALSE(routes[0].wantValue);
    EXPECT_EQ(routes[1].recipient, "7");
    EXPECT_EQ(routes[1].handlerOpcode, 12001);
    EXPECT_EQ(routes[1].handler, "");
    EXPECT_EQ(routes[2].recipient, "Panel");
    EXPECT_EQ(routes[2].button, "Ok");
    EXPECT_EQ(routes[3].recipient, "");
    EXPECT_EQ(routes[3].handler, "wake");
    EXPECT_TRUE(routes[4].wantValue);
}

TEST(ScriptEngineCallsTest, MessageFormFailures) {
    ScriptVM vm;
    EXPECT_EQ(errorOf(vm, mainWith("@12016(1 / 0)\n")), "1 unimplemented engine message router");
    EXPECT_EQ(errorOf(vm, mainWith("return @12016(\"a\", b())\n")), "1 sendto form unavailable in this dispatch context");

    bool routed = false;
    vm.setRouter([&routed](const ScriptRoute&) {
        routed = true;
        ScriptResult result;
        result.handled = true;
        return result;
    });
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {"@12016(1 / 0)\n", "2 sendto argument count mismatch"},
        {"@12016(\"a\", b)\n", "1 sendto requires a deferred handler call"},
        {"@12016(1, b())\n", "14 sendto recipient must be a string"},
        {"@12066(\"1\", b())\n", "14 integer required"},
        {"@12068(\"p\", 1, b())\n", "14 sendtobutton button name must be a string"},
        // The recipient and button are evaluated before either is checked.
        {"@12068(1, 1 / 0, b())\n", "55 division by zero"},
        {"@12016(\"a\", b(1 / 0))\n", "55 division by zero"},
        {"return @20091(b())\n", "6 message handler did not return a requested value"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(vm, mainWith(c.body)), c.error) << c.body;
    EXPECT_TRUE(routed); // only the last case reaches the router
}

TEST(ScriptEngineCallsTest, ContainmentFallback) {
    ScriptVM vm;
    const ScriptProgram program = mainWith("elsewhere(1)\nreturn elsewhere(2)\n");
    EXPECT_EQ(errorOf(vm, program), "4 unknown script handler");

    std::vector<ScriptRoute> routes;
    ScriptResult answer;
    vm.setRouter([&](const ScriptRoute& route) {
        routes.push_back(route);
        return answer;
    });
    EXPECT_EQ(errorOf(vm, program), "4 unknown script handler after containment fallback");
    answer.handled = true;
    EXPECT_EQ(errorOf(vm, program), "6 fallback handler did not return a requested value");
    answer.returnedValue = true;
    answer.value = makeInteger(77);
    routes.clear();
    EXPECT_EQ(vm.call(program, "main", {}, "Me", "Tgt", true).value.number, 77);
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].opcode, 0);
    EXPECT_EQ(routes[0].handler, "elsewhere");
    EXPECT_EQ(routes[0].recipient, "");
    EXPECT_EQ(routes[0].me, "Me");
    EXPECT_FALSE(routes[0].wantValue);
    EXPECT_TRUE(routes[1].wantValue);
    EXPECT_EQ(routes[1].args[0].number, 2);
}

TEST(ScriptEngineCallsTest, ErrorsFromBuiltinsPassUnchanged) {
    ScriptVM vm;
    vm.bindBuiltin(12001, [](const std::vector<ScriptValue>&, bool) -> ScriptValue { throw ScriptError(45, "no puppet open"); });
    vm.bindBuiltin(12004, [](const std::vector<ScriptValue>&, bool) -> ScriptValue { throw Cancelled{}; });
    EXPECT_EQ(errorOf(vm, mainWith("@12001()\n")), "45 no puppet open");
    EXPECT_THROW(vm.call(mainWith("@12004()\n"), "main", {}, "", "", false), Cancelled);
    // The interrupted call left no activation behind.
    EXPECT_NO_THROW(vm.setRouter({}));
}

} // namespace
} // namespace vorn
