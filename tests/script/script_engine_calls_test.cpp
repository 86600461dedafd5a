// How scripts reach the engine: builtins per opcode with their context ranges, message
// forms and the containment fallback through the router, and the binding rules.

#include "game/script/script_error.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_vm.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using scripttest::callOnScriptThread;
using scripttest::programOf;

// Gives the code and message as one string, such as "55 division by zero", so a table can compare
// both at once. Only ScriptError is turned into text; an exception of another type leaves the
// helper. With wantValue true, main is called for a value, so a body that is meant to finish
// without a return needs false.
std::string errorOf(ScriptVM& vm, const ScriptProgram& program, bool wantValue = true) {
    try {
        callOnScriptThread(vm, program, "main", {}, "Me", "Tgt", wantValue);
    } catch (const ScriptError& error) {
        return std::to_string(error.code()) + " " + error.what();
    }
    return "no error";
}

// The body must end with a newline, because endhandler is appended directly to it.
ScriptProgram mainWith(const std::string& body) { return programOf("handler main()\n" + body + "endhandler\n"); }

// Each bound builtin writes down its opcode, whether a value was wanted, and its arguments as they
// arrived. The list therefore shows argument evaluation, the order of calls and the context in one
// comparison.
TEST(ScriptEngineCallsTest, BuiltinsGetEvaluatedArgumentsAndTheContext) {
    ScriptVM vm;
    std::vector<std::string> calls;
    // The opcode is captured by value because the returned builtin outlives this call. The list is
    // captured by reference, so all four builtins append to the same one.
    const auto record = [&calls](std::uint16_t opcode) {
        return [&calls, opcode](const std::vector<ScriptValue>& args, bool wantValue) {
            // Each argument is written as kind, colon, number, then text. The string "ab" has kind
            // 1 and number 0 and gives 1:0ab; the integer 2 gives 0:2.
            std::string line = std::to_string(opcode) + (wantValue ? " value" : " statement");
            for (const ScriptValue& arg : args) {
                line += ' ';
                line += std::to_string(arg.kind);
                line += ':';
                line += std::to_string(arg.number);
                line += arg.text;
            }
            calls.push_back(line);
            // Returning the argument count lets the script's sum be checked: 1 from @20002(true)
            // plus 3 from @16001(1, 2, 3) makes the 4 expected below.
            return makeInteger(static_cast<std::int32_t>(args.size()));
        };
    };
    vm.bindBuiltin(12001, record(12001));
    vm.bindBuiltin(16001, record(16001));
    vm.bindBuiltin(20002, record(20002));
    // The script calls this one by the name visualeffect, so the name has to resolve to 12009, and
    // the constant effect3 to 24003.
    vm.bindBuiltin(12009, record(12009));
    const ScriptProgram program = mainWith("@12001(\"a\" & \"b\", 1 + 1)\n@16001()\n@visualeffect(effect3, 30)\n"
                                           "return @20002(true) + @16001(1, 2, 3)\n");
    const ScriptResult result = callOnScriptThread(vm, program, "main", {}, "", "", true);
    EXPECT_EQ(result.value.number, 4);
    // The last two entries also fix the order of evaluation: the left operand of the sum runs
    // before the right one. Opcode 16001 appears in both contexts, while the 12xxx ones here are
    // statements and 20002 gives a value.
    const std::vector<std::string> expected = {"12001 statement 1:0ab 0:2", "16001 statement",
                                               "12009 statement 0:24003 0:30", "20002 value 2:1",
                                               "16001 value 0:1 0:2 0:3"};
    EXPECT_EQ(calls, expected);
}

TEST(ScriptEngineCallsTest, CommandRangesAndUnboundOpcodes) {
    // Nothing is bound here, so the first five cases show that the context is checked before the
    // binding is looked up: otherwise they would report an unimplemented opcode. The last two use
    // the right context and get that far.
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

// An opcode holds one builtin at a time: a second binding fails with code 1, and only unbinding
// frees the opcode for another.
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
    // Succeeds only because the unbind really removed the entry; otherwise this would be a
    // duplicate again.
    EXPECT_NO_THROW(vm.bindBuiltin(16002, builtin));

    // The router cannot change while a handler runs, but a builtin may re-enter the VM.
    const ScriptProgram program = mainWith("return @16003()\n");
    const ScriptProgram inner = programOf("handler inner()\nreturn 5\nendhandler\n");
    std::string routerFailure;
    // The failure is caught inside the builtin and only noted, so that the script goes on and the
    // nested call below can be tested in the same run.
    vm.bindBuiltin(16003, [&](const std::vector<ScriptValue>&, bool) {
        try {
            vm.setRouter([](const ScriptRoute&) { return ScriptResult{}; });
        } catch (const ScriptError& error) {
            routerFailure = std::to_string(error.code()) + " " + error.what();
        }
        // Calls the VM directly, since the builtin already runs inside callOnScriptThread.
        return vm.call(inner, "inner", {}, "", "", true).value;
    });
    // The 5 is returned by inner, passed on by the builtin and returned again by main.
    EXPECT_EQ(callOnScriptThread(vm, program, "main", {}, "", "", true).value.number, 5);
    EXPECT_EQ(routerFailure, "1 cannot replace router during active dispatch");
}

TEST(ScriptEngineCallsTest, ABuiltinMayUnbindItselfAndNestedCommandsKeepTheirOwnArguments) {
    ScriptVM vm;
    // 16003 re-enters the VM, whose handler calls 16004 with other arguments, then unbinds
    // itself and still reads its own arguments and captured state afterwards.
    const ScriptProgram program = mainWith("return @16003(\"outer\", 7)\n");
    const ScriptProgram inner = programOf("handler inner()\nreturn @16004(\"inner\", 1, 2, 3)\nendhandler\n");
    const std::string suffix = " seen";
    vm.bindBuiltin(16004, [](const std::vector<ScriptValue>& args, bool) {
        return makeInteger(static_cast<std::int32_t>(args.size()));
    });
    // The suffix is captured by value and so lives in the builtin's own closure. If unbinding
    // destroyed that closure while it runs, the suffix would be gone before the return below reads
    // it.
    vm.bindBuiltin(16003, [&vm, &inner, suffix](const std::vector<ScriptValue>& args, bool) {
        // inner passes four arguments to 16004, which returns their count, so nested is 4. If
        // nested commands shared one argument list, args would now hold those four instead of
        // "outer" and 7.
        const std::int32_t nested = vm.call(inner, "inner", {}, "", "", true).value.number;
        vm.unbindBuiltin(16003);
        return makeString(args.at(0).text + " " + std::to_string(args.at(1).number) + " " + std::to_string(args.size()) +
                          " " + std::to_string(nested) + suffix);
    });
    // In order: the text and number of the outer arguments, their count of 2, the nested result 4,
    // and the captured suffix.
    EXPECT_EQ(callOnScriptThread(vm, program, "main", {}, "", "", true).value.text, "outer 7 2 4 seen");
    // On the second run the opcode is no longer bound. Only the first 40 characters are compared,
    // which end after the 16 of the opcode.
    EXPECT_EQ(errorOf(vm, program).substr(0, 40), "1 unimplemented engine command opcode 16");
}

TEST(ScriptEngineCallsTest, NestedCallsShareTheBudget) {
    // main spends 2 units (call statement, call unit), the builtin's nested call 4 (return,
    // operator, two literals), then main 2 more (return, literal): 8 in all. A nested call
    // that started a budget of its own, or gave back what it spent, would let main finish
    // with less.
    const ScriptProgram program = programOf("handler main()\n@16003()\nreturn 1\nendhandler\n"
                                            "handler inner()\nreturn 2 + 3\nendhandler\n");
    // With 7 units, main spends 2 and the nested call 4. One is left for main's return, which
    // needs 2, so inner has already given its 5 when main fails.
    const struct {
        std::int64_t budget;
        const char* outcome;
    } cases[] = {
        {8, "main 1, inner 5"},
        {7, "main: native script instruction budget exhausted, inner 5"},
        // main leaves 3 units; the nested call needs 4 and fails inside.
        {5, "main: native script instruction budget exhausted, inner: native script instruction budget exhausted"},
    };
    for (const auto& c : cases) {
        // A new VM for each case, so units spent in one cannot affect the next.
        ScriptVM vm;
        vm.instructionBudget = c.budget;
        std::string inner = "not called";
        // Records how the nested call ended separately from main's outcome. The leading colon
        // marks a failure and is used when the two texts are joined below.
        vm.bindBuiltin(16003, [&](const std::vector<ScriptValue>&, bool) {
            try {
                inner = std::to_string(vm.call(program, "inner", {}, "", "", true).value.number);
            } catch (const std::runtime_error& error) {
                inner = std::string(": ") + error.what();
                // Thrown on so that main fails as well; if it were swallowed here, the script
                // would continue after its builtin had failed.
                throw;
            }
            return ScriptValue{};
        });
        std::string outcome;
        try {
            outcome = "main " + std::to_string(callOnScriptThread(vm, program, "main", {}, "", "", true).value.number);
        } catch (const std::runtime_error& error) {
            outcome = std::string("main: ") + error.what();
        }
        EXPECT_EQ(outcome + ", inner" + (inner[0] == ':' ? "" : " ") + inner, c.outcome) << c.budget;
    }
}

// The engine's router and builtins call back into the interpreter while a handler runs;
// the handlers they run nest their loops and calls inside the caller's.
TEST(ScriptEngineCallsTest, CallbacksNestInsideTheirCaller) {
    // Builds count loops inside each other with the builtin call at the centre. The while loops
    // are entered because n is still 0 on the way in, and setting n to 1 after the call lets each
    // of them end after one pass.
    const auto nested = [](int count, const std::string& open, const std::string& close) {
        std::string text = "local n\n";
        for (int i = 0; i < count; ++i) text += open + "\n";
        text += "@16003()\nn = 1\n";
        for (int i = 0; i < count; ++i) text += close + "\n";
        return text;
    };
    const std::string whileLoop = "while n = 0";
    const std::string whileEnd = "n = 1\nendwhile";
    const std::string forLoop = "for i = 1 to 1";
    // The loops of the caller and of the nested handler count together: 10 + 9 = 19 is accepted
    // and 10 + 10 = 20 is not. While and for loops are counted apart, so 19 of each still pass.
    const struct {
        std::string outer; // runs the builtin at its innermost point
        std::string inner; // what the builtin runs
        const char* result;
    } cases[] = {
        {nested(10, whileLoop, whileEnd), nested(9, whileLoop, whileEnd), "ok"},
        {nested(10, whileLoop, whileEnd), nested(10, whileLoop, whileEnd), "3 while nesting limit"},
        {nested(10, forLoop, "endfor"), nested(9, forLoop, "endfor"), "ok"},
        {nested(10, forLoop, "endfor"), nested(10, forLoop, "endfor"), "3 for nesting limit"},
        {nested(19, whileLoop, whileEnd), nested(19, forLoop, "endfor"), "ok"},
    };
    for (const auto& c : cases) {
        const ScriptProgram program =
            programOf("handler main()\n" + c.outer + "endhandler\nhandler inner()\n" + c.inner + "endhandler\n");
        ScriptVM vm;
        // inner contains the same builtin call at its centre. Without this flag the builtin would
        // run inner again from inside inner, adding levels that the case doesn't count.
        bool innerRan = false;
        vm.bindBuiltin(16003, [&](const std::vector<ScriptValue>&, bool) {
            // Only the outermost call runs inner; inner's own builtin call does nothing.
            if (!innerRan) {
                innerRan = true;
                vm.call(program, "inner", {}, "", "", false);
            }
            return ScriptValue{};
        });
        // main ends without a return, so it must be called without wanting a value.
        const std::string error = errorOf(vm, program, false);
        EXPECT_EQ(error == "no error" ? "ok" : error, c.result) << c.outer.size() << " " << c.inner.size();
        // Shows that main got through all its own loops, so the limit in the failing cases was
        // reached inside inner.
        EXPECT_TRUE(innerRan);
    }

    // Call depth: main recurses `outer` deep, then a builtin runs a recursion of `inner`.
    const ScriptProgram recursion = programOf(
        "handler down(k, m)\nif k = 0\nreturn @16004(m)\nendif\nreturn down(k - 1, m)\nendhandler\n"
        "handler up(k)\nif k = 0\nreturn 0\nendif\nreturn up(k - 1)\nendhandler\n");
    ScriptVM vm;
    vm.bindBuiltin(16004, [&](const std::vector<ScriptValue>& args, bool) {
        return vm.call(recursion, "up", {args.at(0)}, "", "", true).value;
    });
    const auto depthOutcome = [&](std::int32_t outer, std::int32_t inner) {
        try {
            callOnScriptThread(vm, recursion, "down", {makeInteger(outer), makeInteger(inner)}, "", "", true);
            return std::string("ok");
        } catch (const ScriptError& error) {
            return std::to_string(error.code()) + " " + error.what();
        }
    };
    // down(k) is k + 1 activations and up(m) m + 1: 64 in all is the most.
    EXPECT_EQ(depthOutcome(30, 32), "ok");
    // 31 activations of down plus 34 of up make 65, one too many.
    EXPECT_EQ(depthOutcome(30, 33), "44 native script call-depth limit");
    // How the depth is split makes no difference: 1 + 63 here and 63 + 1 in the next line both
    // come to 64. The builtin between them takes no level of its own.
    EXPECT_EQ(depthOutcome(0, 62), "ok");
    EXPECT_EQ(depthOutcome(62, 0), "ok");
    EXPECT_EQ(depthOutcome(62, 1), "44 native script call-depth limit");
}

// The router stub keeps each route it is given, so the test can check how the five message forms
// fill in recipient, button, handler and context.
TEST(ScriptEngineCallsTest, MessageFormsBuildRoutes) {
    ScriptVM vm;
    std::vector<ScriptRoute> routes;
    vm.setRouter([&routes](const ScriptRoute& route) {
        routes.push_back(route);
        ScriptResult result;
        result.handled = true;
        // Claims a returned value exactly when one was asked for; a value form whose route returns
        // none fails with code 6.
        result.returnedValue = route.wantValue;
        result.value = makeString("from " + route.recipient);
        return result;
    });
    // The handler calls inside the forms are not run here but handed to the router. Opcode 12001
    // isn't bound in this VM, so evaluating @12001(2) as a command would fail.
    const ScriptProgram program = mainWith("@12016(\"Door\", Open(1, \"x\"))\n"
                                           "@12066(7, @12001(2))\n"
                                           "@12068(\"Panel\", \"Ok\", press())\n"
                                           "@12067(wake())\n"
                                           "return @20084(\"Hall\", ask())\n");
    const ScriptResult result = callOnScriptThread(vm, program, "main", {}, "Me", "Tgt", true);
    EXPECT_EQ(result.value.text, "from Hall");
    ASSERT_EQ(routes.size(), 5u);
    EXPECT_EQ(routes[0].opcode, 12016);
    EXPECT_EQ(routes[0].recipient, "Door");
    // The handler name is folded to lower case, while the recipient keeps its spelling.
    EXPECT_EQ(routes[0].handler, "open");
    EXPECT_EQ(routes[0].handlerOpcode, 0);
    ASSERT_EQ(routes[0].args.size(), 2u);
    EXPECT_EQ(routes[0].args[1].text, "x");
    EXPECT_EQ(routes[0].me, "Me");
    EXPECT_EQ(routes[0].target, "Tgt");
    EXPECT_FALSE(routes[0].wantValue);
    // The form 12066 takes an integer recipient, which reaches the router as text.
    EXPECT_EQ(routes[1].recipient, "7");
    // A deferred engine command is identified by its opcode and leaves the handler name empty. A
    // named handler does the reverse and has handlerOpcode 0.
    EXPECT_EQ(routes[1].handlerOpcode, 12001);
    EXPECT_EQ(routes[1].handler, "");
    EXPECT_EQ(routes[2].recipient, "Panel");
    EXPECT_EQ(routes[2].button, "Ok");
    // The form 12067 names no recipient, so this stays empty.
    EXPECT_EQ(routes[3].recipient, "");
    EXPECT_EQ(routes[3].handler, "wake");
    EXPECT_TRUE(routes[4].wantValue);
}

TEST(ScriptEngineCallsTest, MessageFormFailures) {
    ScriptVM vm;
    // Without a router the form fails before its arguments are looked at; otherwise 1 / 0 would
    // give code 55.
    EXPECT_EQ(errorOf(vm, mainWith("@12016(1 / 0)\n")), "1 unimplemented engine message router");
    // There is still no router, so this error shows that the context is checked even earlier.
    EXPECT_EQ(errorOf(vm, mainWith("return @12016(\"a\", b())\n")), "1 sendto form unavailable in this dispatch context");

    bool routed = false;
    // Reports the message as handled but leaves returnedValue false, which is what makes the last
    // case fail with code 6.
    vm.setRouter([&routed](const ScriptRoute&) {
        routed = true;
        ScriptResult result;
        result.handled = true;
        return result;
    });
    // The cases follow the order of the checks. The number of arguments comes first, so 1 / 0
    // alone is a mismatch and not a division by zero. The second argument must be written as a
    // call, so a plain b is refused.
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

// A call to a handler that the program doesn't define goes to the router. The test changes the
// router's answer step by step, from unhandled to handled to handled with a value.
TEST(ScriptEngineCallsTest, ContainmentFallback) {
    ScriptVM vm;
    const ScriptProgram program = mainWith("elsewhere(1)\nreturn elsewhere(2)\n");
    EXPECT_EQ(errorOf(vm, program), "4 unknown script handler");

    std::vector<ScriptRoute> routes;
    // The router lambda captures this by reference, so the assignments below change its answer
    // without setting a new router.
    ScriptResult answer;
    vm.setRouter([&](const ScriptRoute& route) {
        routes.push_back(route);
        return answer;
    });
    EXPECT_EQ(errorOf(vm, program), "4 unknown script handler after containment fallback");
    answer.handled = true;
    // The statement elsewhere(1) now succeeds, because it needs no value; the error comes from the
    // return in the second line.
    EXPECT_EQ(errorOf(vm, program), "6 fallback handler did not return a requested value");
    answer.returnedValue = true;
    answer.value = makeInteger(77);
    // Drops the routes of the two failed runs, so that the count of 2 below covers only the last
    // run.
    routes.clear();
    EXPECT_EQ(callOnScriptThread(vm, program, "main", {}, "Me", "Tgt", true).value.number, 77);
    ASSERT_EQ(routes.size(), 2u);
    // Opcode 0 and an empty recipient distinguish the fallback from the message forms, which carry
    // their own opcode.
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
    // The return type has to be written out: a lambda that only throws would otherwise be deduced
    // as returning void.
    vm.bindBuiltin(12001, [](const std::vector<ScriptValue>&, bool) -> ScriptValue { throw ScriptError(45, "no puppet open"); });
    vm.bindBuiltin(12004, [](const std::vector<ScriptValue>&, bool) -> ScriptValue { throw Cancelled{}; });
    EXPECT_EQ(errorOf(vm, mainWith("@12001()\n")), "45 no puppet open");
    // The type itself is checked: a cancellation has to come out as Cancelled and not be turned
    // into a script error.
    EXPECT_THROW(callOnScriptThread(vm, mainWith("@12004()\n"), "main", {}, "", "", false), Cancelled);
    // The interrupted call left no activation behind.
    EXPECT_NO_THROW(vm.setRouter({}));
}

} // namespace
} // namespace vorn
