// Running handlers: completions, arguments, depth, loops and their limits, arithmetic,
// switch, variables and the work budget.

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

std::string describe(const ScriptResult& result) {
    static const char* kinds[] = {"int ", "str ", "bool "};
    std::string text = kinds[result.value.kind] + (result.value.kind == ScriptValue::String
                                                       ? result.value.text
                                                       : std::to_string(result.value.number));
    if (!result.handled) text += " unhandled";
    if (result.passed) text += " passed";
    if (result.returnedValue) text += " returned";
    return text;
}

// The result as "int 5 returned" and the like, or "error CODE MESSAGE" / "error MESSAGE".
std::string run(ScriptVM& vm, const ScriptProgram& program, std::string_view handler,
                std::vector<ScriptValue> args = {}, bool wantValue = true) {
    try {
        return describe(vm.call(program, handler, std::move(args), "", "", wantValue));
    } catch (const ScriptError& error) {
        return "error " + std::to_string(error.code()) + " " + error.what();
    } catch (const std::exception& error) {
        return std::string("error ") + error.what();
    }
}

std::string run(std::string_view text, std::string_view handler = "main", std::vector<ScriptValue> args = {},
                bool wantValue = true) {
    ScriptVM vm;
    return run(vm, programOf(text), handler, std::move(args), wantValue);
}

// A handler "main" with the given body.
std::string runBody(const std::string& body, std::vector<ScriptValue> args = {}) {
    return run("handler main()\n" + body + "endhandler\n", "main", std::move(args));
}

TEST(ScriptInterpreterTest, CompletionsAgainstWhatTheCallerWants) {
    const char* program = "handler giveValue()\nreturn 7\nendhandler\n"
                          "handler bareReturn()\nreturn\nendhandler\n"
                          "handler leave()\nexit\nendhandler\n"
                          "handler skip()\npass\nendhandler\n"
                          "handler fallOff()\nendhandler\n"
                          "handler asStatement()\ngiveValue()\nendhandler\n"
                          "handler bareAsStatement()\nbareReturn()\nendhandler\n"
                          "handler asValue()\nreturn giveValue() + 1\nendhandler\n"
                          "handler nestedPass()\nreturn skip()\nendhandler\n"
                          "handler nestedExit()\nreturn leave()\nendhandler\n"
                          "handler statements()\nskip()\nleave()\nfallOff()\nreturn 3\nendhandler\n";
    const struct {
        const char* handler;
        bool wantValue;
        const char* result;
    } cases[] = {
        {"giveValue", true, "int 7 returned"},
        {"giveValue", false, "error 5 return in a procedure called for no value"},
        {"bareReturn", false, "error 5 return in a procedure called for no value"},
        {"bareReturn", true, "error 14 return has no requested value"},
        {"leave", true, "error 6 handler did not return a requested value"},
        {"leave", false, "int 0"},
        {"skip", true, "int 0 passed"}, // a top-level call accepts a pass
        {"skip", false, "int 0 passed"},
        {"fallOff", true, "error 6 handler did not return a requested value"},
        {"fallOff", false, "int 0"},
        {"asStatement", false, "error 5 return in a procedure called for no value"},
        {"bareAsStatement", false, "error 5 return in a procedure called for no value"},
        {"asValue", true, "int 8 returned"},
        {"nestedPass", true, "error 6 handler did not return a requested value"},
        {"nestedExit", true, "error 6 handler did not return a requested value"},
        {"statements", true, "int 3 returned"},
        {"missing", true, "int 0 unhandled passed"},
    };
    const ScriptProgram compiled = programOf(program);
    for (const auto& c : cases) {
        ScriptVM vm;
        EXPECT_EQ(run(vm, compiled, c.handler, {}, c.wantValue), c.result) << c.handler << " " << c.wantValue;
    }
}

TEST(ScriptInterpreterTest, ArgumentsAndTheirCount) {
    const char* program = "handler two(a, B)\nreturn a * 10 + b\nendhandler\n"
                          "handler callTwo()\nreturn two(1)\nendhandler\n";
    EXPECT_EQ(run(program, "two", {makeInteger(4), makeInteger(2)}), "int 42 returned");
    EXPECT_EQ(run(program, "two", {makeInteger(1), makeInteger(2), makeInteger(3)}),
              "error 2 handler argument count mismatch");
    EXPECT_EQ(run(program, "two", {}), "error 14 handler argument count mismatch");
    EXPECT_EQ(run(program, "two", {makeInteger(1)}), "error 28 handler argument count mismatch");
    EXPECT_EQ(run(program, "callTwo"), "error 28 handler argument count mismatch");
}

TEST(ScriptInterpreterTest, CallDepthLimit) {
    const char* program = "handler rec(n)\nif n = 0\nreturn 0\nendif\nreturn rec(n - 1) + 1\nendhandler\n";
    EXPECT_EQ(run(program, "rec", {makeInteger(63)}), "int 63 returned"); // 64 activations
    EXPECT_EQ(run(program, "rec", {makeInteger(64)}), "error 44 native script call-depth limit");
}

TEST(ScriptInterpreterTest, DeeplyNestedRecursionStopsBeforeTheMachineStackRunsOut) {
    // Every handler stays inside the compiler's nesting bounds, but sixty-four activations
    // of it would take several megabytes of machine stack.
    std::string program = "handler rec(n)\nif n = 0\nreturn 0\nendif\n";
    for (int i = 0; i < 62; ++i) program += "if true\n";
    std::string expression = "rec(n - 1)";
    for (int i = 0; i < 60; ++i) expression = "1 + ( " + expression + " )";
    program += "return " + expression + "\n";
    for (int i = 0; i < 62; ++i) program += "endif\n";
    program += "endhandler\n";
    EXPECT_EQ(run(program, "rec", {makeInteger(2)}), "int 120 returned");
    EXPECT_EQ(run(program, "rec", {makeInteger(63)}), "error 44 native script call-depth limit");
}

std::string nestedLoops(int count, const char* open, const char* close, const std::string& innermost) {
    std::string body = "global n\n";
    for (int i = 0; i < count; ++i) body += std::string(open) + "\n";
    body += innermost;
    for (int i = 0; i < count; ++i) body += std::string(close) + "\n";
    return body + "return 1\n";
}

TEST(ScriptInterpreterTest, LoopNestingLimits) {
    // Each while runs once: the innermost body sets n, which ends every condition.
    const char* whileOpen = "while n = 0";
    EXPECT_EQ(runBody(nestedLoops(19, whileOpen, "n = 1\nendwhile", "n = 1\n")), "int 1 returned");
    EXPECT_EQ(runBody(nestedLoops(20, whileOpen, "n = 1\nendwhile", "n = 1\n")), "error 3 while nesting limit");
    // A twentieth loop whose condition is false at once never counts.
    EXPECT_EQ(runBody(nestedLoops(19, whileOpen, "n = 1\nendwhile", "while false\nendwhile\nn = 1\n")),
              "int 1 returned");
    const char* forOpen = "for i = 1 to 1";
    EXPECT_EQ(runBody(nestedLoops(19, forOpen, "endfor", "")), "int 1 returned");
    EXPECT_EQ(runBody(nestedLoops(20, forOpen, "endfor", "")), "error 3 for nesting limit");
    // A for loop that does not run does not count either.
    EXPECT_EQ(runBody(nestedLoops(19, forOpen, "endfor", "for j = 2 to 1\nendfor\n")), "int 1 returned");
    // The two kinds count separately.
    EXPECT_EQ(runBody(nestedLoops(19, forOpen, "endfor", nestedLoops(19, whileOpen, "n = 1\nendwhile", "n = 1\n"))),
              "int 1 returned");
}

TEST(ScriptInterpreterTest, ForLoops) {
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"local c\nfor i = 1 to 3\nc = c + 1\nendfor\nreturn i * 100 + c\n", "int 403 returned"},
        {"local c\nfor i = 3 to 1\nc = c + 1\nendfor\nreturn i * 100 + c\n", "int 300 returned"},
        {"local c\nfor i = 3 to 1 step - 1\nc = c + 1\nendfor\nreturn i * 100 + c\n", "int 3 returned"},
        {"local c\nfor i = 5 to 1 step 0\nc = c + 1\nendfor\nreturn i * 100 + c\n", "int 501 returned"},
        {"for i = 1 to 2 step 0\nendfor\nreturn 0\n", "error native script instruction budget exhausted"},
        {"for i = 2147483646 to 2147483647\nendfor\nreturn 0\n", "error native script instruction budget exhausted"},
        {"for i = true to 3\nendfor\n", "error 14 integer required"},
        // The loop variable is a local even when a global of that name exists.
        {"global i\ni = 41\nfor i = 1 to 2\nendfor\nreturn i * 100 + other()\n", "int 341 returned"},
        // A body that drops the local makes the loop read the global.
        {"global i\ni = \"x\"\nfor i = 1 to 2\ndroplocal i\nendfor\n", "error 14 integer required"},
        {"for i = 1 to 5\nif i = 2\nreturn i\nendif\nendfor\n", "int 2 returned"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(std::string("handler main()\n") + c.body + "endhandler\nhandler other()\nreturn i\nendhandler\n"),
                  c.result)
            << c.body;
}

TEST(ScriptInterpreterTest, ArithmeticAndOperands) {
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"2147483647 + 1", "int -2147483648 returned"},
        {"-2147483648 - 1", "int 2147483647 returned"},
        {"65536 * 65536 + 3", "int 3 returned"},
        {"- p", "int -2147483648 returned"},
        {"-7 / 2", "int -3 returned"},
        {"7 / -2", "int -3 returned"},
        {"5 / 0", "error 55 division by zero"},
        {"p / -1", "error original IDIV overflow: processor-exception behavior is not emulated"},
        {"true / 0", "error 14 integer required"},
        {"1 > true", "error 14 integer required"},
        {"\"1\" = 1", "bool 0 returned"},
        {"\"1\" <> 1", "bool 1 returned"},
        {"1 and true", "error 14 boolean operands required"},
        {"not 1", "error 14 not requires boolean"},
        {"- true", "error 14 integer required"},
        {"1 & \"a\"", "error 14 string operands required"},
        // No short-circuit: the right side runs even when the left decides.
        {"false and ( 1 / 0 = 0 )", "error 55 division by zero"},
        {"true or q", "error 9 undeclared variable read"},
        {"3 >= 3 and 3 <= 3 and 2 < 3 and 3 > 2", "bool 1 returned"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runBody(std::string("local p\np = -2147483648\nreturn ") + c.expression + "\n"), c.result)
            << c.expression;
}

TEST(ScriptInterpreterTest, StringLengthLimit) {
    const std::string half(128, 'a');
    EXPECT_EQ(runBody("return \"" + half + "\" & \"" + std::string(127, 'b') + "\"\n"),
              "str " + half + std::string(127, 'b') + " returned");
    EXPECT_EQ(runBody("return \"" + half + "\" & \"" + half + "\"\n"), "error 26 string exceeds 255 bytes");
}

TEST(ScriptInterpreterTest, Switch) {
    const char* program = "handler main(p)\n"
                          "switch p\n"
                          "case 1\ncase 2\nreturn 20\n"
                          "case \"Beta\"\nreturn 2\n"
                          "case 4\nreturn 40\n"
                          "case 5\n"
                          "endswitch\n"
                          "return 0\n"
                          "endhandler\n";
    const struct {
        ScriptValue argument;
        const char* result;
    } cases[] = {
        {makeInteger(1), "int 20 returned"}, // an empty case shares the next body
        {makeInteger(2), "int 20 returned"},
        {makeInteger(3), "error 14 switch case type mismatch"}, // "Beta" reached before a match
        {makeInteger(5), "error 14 switch case type mismatch"},
        {makeString("bETA"), "error 14 switch case type mismatch"}, // case 1 comes first
        {makeBoolean(true), "error 14 switch requires integer or string"},
    };
    for (const auto& c : cases) EXPECT_EQ(run(program, "main", {c.argument}), c.result);

    const char* strings = "handler main(p)\nswitch p\ncase \"alpha\"\nreturn 1\ncase \"BETA\"\nreturn 2\n"
                          "case 3\nreturn 3\nendswitch\nreturn 0\nendhandler\n";
    EXPECT_EQ(run(strings, "main", {makeString("Beta")}), "int 2 returned"); // case 3 never evaluated
    EXPECT_EQ(run(strings, "main", {makeString("gamma")}), "error 14 switch case type mismatch");
    // An empty last case runs nothing.
    EXPECT_EQ(run("handler main()\nswitch 1\ncase 1\nendswitch\nreturn 9\nendhandler\n"), "int 9 returned");
}

TEST(ScriptInterpreterTest, Variables) {
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"return x\n", "error 9 undeclared variable read"},
        {"x = 1\n", "error 9 undeclared variable assignment"},
        // The target is checked before the value is evaluated.
        {"x = 1 / 0\n", "error 9 undeclared variable assignment"},
        {"global g\ng = 5\nlocal g\nreturn g\n", "int 0 returned"},
        {"global g\ng = 5\nglobal g\nreturn g\n", "int 5 returned"},
        {"local v\nv = 5\nlocal v\nreturn v\n", "int 5 returned"},
        {"global g\ng = 5\nlocal g\ng = 7\ndroplocal g\nreturn g\n", "int 5 returned"},
        {"global g\ndropglobal g, g\nreturn g\n", "error 9 undeclared variable read"},
        {"droplocal nothing\ndropglobal nothing\nreturn 1\n", "int 1 returned"},
        // A handler called by the value expression removes the target.
        {"global g\ng = dropG()\n", "error 9 undeclared variable assignment"},
        {"global G\ng = 3\nreturn readG()\n", "int 3 returned"},
        {"local v\n@variable(\"V\", 12)\nreturn @variable(\"v\") + v\n", "int 24 returned"},
        {"return @variable(\"nothing\")\n", "error 9 undeclared variable assignment"},
        {"return @variable(1)\n", "error 14 variable name requires text"},
        {"return @variable()\n", "error 2 variable argument count"},
        {"return @variable(\"a\", 1, 2)\n", "error 2 variable argument count"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(std::string("handler main()\n") + c.body +
                      "endhandler\nhandler dropG()\ndropglobal g\nreturn 1\nendhandler\n"
                      "handler readG()\nreturn g\nendhandler\n"),
                  c.result)
            << c.body;
}

TEST(ScriptInterpreterTest, EachActivationStartsWithoutLocals) {
    // Consecutive calls reuse the same local storage; nothing of the first may show.
    const char* program = "handler main()\nfirst(\"abc\")\nreturn second()\nendhandler\n"
                          "handler first(p)\nlocal x\nx = \"left over\"\nendhandler\n"
                          "handler second()\nif false\nlocal p, x\nendif\nreturn p\nendhandler\n"
                          "handler third()\nfirst(\"abc\")\nreturn fourth()\nendhandler\n"
                          "handler fourth()\nlocal x\nreturn x\nendhandler\n";
    EXPECT_EQ(run(program, "main"), "error 9 undeclared variable read");
    EXPECT_EQ(run(program, "third"), "int 0 returned");
}

TEST(ScriptInterpreterTest, GlobalsOutliveCallsAndErrors) {
    ScriptVM vm;
    const ScriptProgram program = programOf("handler main()\nglobal count\ncount = count + 1\n"
                                            "while true\nendwhile\nendhandler\n");
    EXPECT_EQ(run(vm, program, "main"), "error native script instruction budget exhausted");
    EXPECT_EQ(run(vm, program, "main"), "error native script instruction budget exhausted");
    EXPECT_EQ(requireInteger(vm.global("COUNT")), 2);
    EXPECT_TRUE(vm.hasGlobal("Count"));

    ScriptGlobals replaced;
    replaced.emplace("other", makeString("x"));
    vm.replaceGlobals(replaced);
    EXPECT_FALSE(vm.hasGlobal("count"));
    EXPECT_EQ(vm.globals().size(), 1u);
    try {
        vm.global("count");
        FAIL() << "a removed global was found";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.code(), 9);
        EXPECT_STREQ(error.what(), "global not found");
    }
}

TEST(ScriptInterpreterTest, WorkBudgetBoundaries) {
    const struct {
        const char* program;
        std::int64_t units; // exactly what the call spends
    } cases[] = {
        // return statement + literal
        {"handler main()\nreturn 1\nendhandler\n", 2},
        // call statement + call unit, return statement + literal
        {"handler main()\nf()\nreturn 0\nendhandler\nhandler f()\nendhandler\n", 4},
        // in an expression the call node costs a node unit and a call unit
        {"handler main()\nreturn f()\nendhandler\nhandler f()\nreturn 1\nendhandler\n", 5},
        // declaration; assignment with literal; while statement; three conditions of three
        // nodes; two iterations of one unit and a four-unit body; return with variable
        {"handler main()\nglobal i\ni = 0\nwhile i < 2\ni = i + 1\nendwhile\nreturn i\nendhandler\n", 25},
        // for statement with two literals; three iterations; return with variable
        {"handler main()\nfor i = 1 to 3\nendfor\nreturn i\nendhandler\n", 8},
    };
    for (const auto& c : cases) {
        const ScriptProgram program = programOf(c.program);
        ScriptVM vm;
        vm.instructionBudget = c.units;
        EXPECT_EQ(run(vm, program, "main").rfind("error", 0), std::string::npos) << c.program;
        vm.instructionBudget = c.units - 1;
        EXPECT_EQ(run(vm, program, "main"), "error native script instruction budget exhausted") << c.program;
        // Each top-level call starts with the whole budget again.
        vm.instructionBudget = c.units;
        EXPECT_EQ(run(vm, program, "main").rfind("error", 0), std::string::npos) << c.program;
    }
}

TEST(ScriptInterpreterTest, FailuresLeaveTheInterpreterClean) {
    ScriptVM vm;
    const std::string main = "handler main()\n";
    const ScriptProgram failing = programOf(main + nestedLoops(19, "while n = 0", "n = 1\nendwhile", "n = 1\nfail()\n") +
                                            "endhandler\nhandler fail()\nreturn 1 / 0\nendhandler\n");
    const ScriptProgram passing = programOf("handler main()\nglobal n\nn = 0\n" +
                                            nestedLoops(19, "while n = 0", "n = 1\nendwhile", "n = 1\n") +
                                            "endhandler\n");
    EXPECT_EQ(run(vm, failing, "main"), "error 5 return in a procedure called for no value");
    // The loop and depth counters were restored: nineteen loops nest again, and the router
    // may be replaced because no handler is running.
    EXPECT_EQ(run(vm, passing, "main"), "int 1 returned");
    EXPECT_NO_THROW(vm.setRouter({}));
}

TEST(ScriptInterpreterTest, MeAndTarget) {
    ScriptVM vm;
    const ScriptProgram program = programOf("handler main()\nreturn me & \"/\" & target & \"/\" & inner()\nendhandler\n"
                                            "handler inner()\nreturn target\nendhandler\n");
    EXPECT_EQ(describe(vm.call(program, "MAIN", {}, "Door", "Key", true)), "str Door/Key/Key returned");
    try {
        vm.call(program, "main", {}, std::string(256, 'm'), "", true);
        FAIL() << "an over-long me text was accepted";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.code(), 26);
    }
}

} // namespace
} // namespace vorn
