// Running handlers: completions, arguments, depth, loops and their limits, arithmetic,
// switch, variables and the work budget.

#include "game/script/script_error.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_vm.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using scripttest::callOnScriptThread;
using scripttest::programOf;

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
        return describe(callOnScriptThread(vm, program, handler, std::move(args), "", "", wantValue));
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

TEST(ScriptInterpreterTest, DeeplyNestedRecursionReachesTheFullCallDepth) {
    // Every activation nests blocks and parentheses deeply; the call depth alone decides
    // where recursion stops, whatever the build.
    std::string program = "handler rec(n)\nif n = 0\nreturn 0\nendif\n";
    for (int i = 0; i < 62; ++i) program += "if true\n";
    std::string expression = "rec(n - 1)";
    for (int i = 0; i < 60; ++i) expression = "1 + ( " + expression + " )";
    program += "return " + expression + "\n";
    for (int i = 0; i < 62; ++i) program += "endif\n";
    program += "endhandler\n";
    EXPECT_EQ(run(program, "rec", {makeInteger(2)}), "int 120 returned");
    EXPECT_EQ(run(program, "rec", {makeInteger(63)}), "int 3780 returned"); // 64 activations
    EXPECT_EQ(run(program, "rec", {makeInteger(64)}), "error 44 native script call-depth limit");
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
    // Labels match without regard to the case of A to Z, and only of those.
    const char* folding = "handler main(p)\nswitch p\ncase \"alpha\"\nreturn 1\ncase \"\\xe4rger\"\nreturn 2\n"
                          "case \"alph\"\nreturn 3\ncase \"[Z]\"\nreturn 4\nendswitch\nreturn 0\nendhandler\n";
    const struct {
        const char* selector;
        const char* result;
    } texts[] = {
        {"ALPHA", "int 1 returned"}, {"aLpHa", "int 1 returned"}, {"alph", "int 3 returned"},
        {"\xe4rger", "int 2 returned"}, {"\xc4rger", "int 0 returned"}, {"[z]", "int 4 returned"},
        {"{Z}", "int 0 returned"}, {"alphaa", "int 0 returned"}, {"", "int 0 returned"},
        {"alphb", "int 0 returned"}, // same length and first byte, a later byte differs
    };
    for (const auto& c : texts) EXPECT_EQ(run(folding, "main", {makeString(c.selector)}), c.result) << c.selector;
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

// Names are folded and hashed by the compiler a word at a time; every length around a word
// boundary, written in different cases, must still meet its global, its local and its handler.
TEST(ScriptInterpreterTest, NamesOfEveryLengthMeetTheirVariablesAndHandlers) {
    for (std::size_t length = 1; length <= 25; ++length) {
        std::string lower, upper, mixed;
        for (std::size_t i = 0; i < length; ++i) {
            const char letter = static_cast<char>('a' + (i * 7) % 26);
            lower += letter;
            upper += static_cast<char>(letter - 'a' + 'A');
            mixed += i % 2 == 0 ? static_cast<char>(letter - 'a' + 'A') : letter;
        }
        const std::string program = "handler main()\nglobal " + mixed + "\n" + upper + " = 40\nreturn h" + upper +
                                    "(" + lower + ")\nendhandler\n"
                                    "handler H" + mixed + "(P" + lower + ")\nlocal " + upper + "\n" + mixed +
                                    " = 2\nreturn p" + upper + " + " + lower + " + @variable(\"" + mixed +
                                    "\")\nendhandler\n";
        ScriptVM vm;
        EXPECT_EQ(run(vm, programOf(program), "main"), "int 44 returned") << lower;
        EXPECT_TRUE(vm.hasGlobal(lower)) << lower;
        EXPECT_EQ(requireInteger(vm.global(mixed)), 40) << lower;
    }
}

// More locals than a short search suits are found through the handler's table, by the
// statements, the reads and the variable command alike; loop variables and parameters count.
TEST(ScriptInterpreterTest, ManyLocalsKeepTheirOwnSlots) {
    std::string declarations, sum;
    for (int i = 1; i <= 24; ++i) {
        declarations += "local v" + std::to_string(i) + "\nv" + std::to_string(i) + " = " + std::to_string(i) + "\n";
        sum += (i == 1 ? "" : " + ") + std::string("V") + std::to_string(i);
    }
    const std::string program = "handler main(p)\n" + declarations +
                                "for k = 1 to 3\nendfor\n@variable(\"v17\", 100)\nreturn " + sum +
                                " + k + p\nendhandler\n";
    // 1 + ... + 24 is 300; v17 becomes 100 (83 more), k ends at 4, p is 1000.
    EXPECT_EQ(run(program, "main", {makeInteger(1000)}), "int 1387 returned");
}

TEST(ScriptInterpreterTest, ChainsThroughParenthesesAndInsideOperands) {
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"(10 - 1) - 2 - 3", "int 4 returned"},
        {"((10 - 1) - 2) - 3", "int 4 returned"},
        {"10 - (5 - 1 - 1) - 2", "int 5 returned"},
        {"id(20 - 1 - 2) - (3 - 1) - 1", "int 14 returned"},
        {"-(8 - 4 - 2) - 1 - 1", "int -4 returned"},
        {"\"a\" & \"b\" & (\"c\" & \"d\" & \"e\") & \"f\"", "str abcdef returned"},
        {"1 + 2 * 3 - 4 / 2 - 1 = 4 and not (1 > 2 or 3 < 2)", "bool 1 returned"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(std::string("handler main()\nreturn ") + c.expression +
                      "\nendhandler\nhandler id(v)\nreturn v\nendhandler\n"),
                  c.result)
            << c.expression;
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
        // a chain of two operators: two operator nodes and three literals
        {"handler main()\nreturn 1 + 2 + 3\nendhandler\n", 6},
        // the same with a call for an operand: its node and call units, then its body
        {"handler main()\nreturn \"a\" & \"b\" & f()\nendhandler\nhandler f()\nreturn \"c\"\nendhandler\n", 9},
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
    // A builtin runs handlers that fail deep inside loops and calls and catches their
    // errors; the handler that called it must then nest as deep as it could before. Each
    // top-level call starts its counters afresh, so only a failure caught inside a running
    // call can show counters that were not given back.
    const auto nested = [](int count, const std::string& open, const std::string& close, const std::string& inside) {
        std::string text;
        for (int i = 0; i < count; ++i) text += open + "\n";
        text += inside;
        for (int i = 0; i < count; ++i) text += close + "\n";
        return text;
    };
    const std::string program =
        "handler main()\nglobal n\n"
        "@16003(\"inWhiles\")\n@16003(\"inFors\")\n@16003(\"inCalls\")\n" +
        nested(19, "while n = 0", "n = 1\nendwhile", nested(19, "for i = 1 to 1", "endfor", "n = 1\n")) +
        "return nest(62)\n" // with main, the 64 activations the limit allows
        "endhandler\n"
        "handler inWhiles()\nglobal n\n" + nested(19, "while n = 0", "endwhile", "return 1 / 0\n") + "endhandler\n"
        "handler inFors()\n" + nested(19, "for i = 1 to 1", "endfor", "return 1 / 0\n") + "endhandler\n"
        "handler inCalls()\nreturn inCalls()\nendhandler\n"
        "handler nest(k)\nif k = 0\nreturn 0\nendif\nreturn nest(k - 1) + 1\nendhandler\n";
    const ScriptProgram compiled = programOf(program);
    ScriptVM vm;
    std::vector<std::string> caught;
    vm.bindBuiltin(16003, [&](const std::vector<ScriptValue>& args, bool) {
        try {
            vm.call(compiled, args.at(0).text, {}, "", "", true);
            caught.push_back("no error");
        } catch (const ScriptError& error) {
            caught.push_back(std::to_string(error.code()) + " " + error.what());
        }
        return ScriptValue{};
    });
    EXPECT_EQ(run(vm, compiled, "main"), "int 62 returned");
    const std::vector<std::string> expected = {"55 division by zero", "55 division by zero",
                                               "44 native script call-depth limit"};
    EXPECT_EQ(caught, expected);

    // A failed top-level call holds no activation: the router may be replaced, and the next
    // call may nest to the full depth.
    EXPECT_EQ(run(vm, compiled, "inCalls"), "error 44 native script call-depth limit");
    EXPECT_NO_THROW(vm.setRouter({}));
    EXPECT_EQ(run(vm, compiled, "nest", {makeInteger(62)}), "int 62 returned");
}

TEST(ScriptInterpreterTest, MeAndTarget) {
    ScriptVM vm;
    const ScriptProgram program = programOf("handler main()\nreturn me & \"/\" & target & \"/\" & inner()\nendhandler\n"
                                            "handler inner()\nreturn target\nendhandler\n");
    EXPECT_EQ(describe(callOnScriptThread(vm, program, "MAIN", {}, "Door", "Key", true)), "str Door/Key/Key returned");
    try {
        callOnScriptThread(vm, program, "main", {}, std::string(256, 'm'), "", true);
        FAIL() << "an over-long me text was accepted";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.code(), 26);
    }
}

// "FIRST OP TERM OP TERM ..." with `terms` terms in all.
std::string chainOf(const std::string& first, const std::string& op, const std::string& term, int terms) {
    std::string text = first;
    for (int i = 1; i < terms; ++i) text += " " + op + " " + term;
    return text;
}

TEST(ScriptInterpreterTest, LongLeftChainsEvaluateInOrder) {
    const std::string helpers = "handler id(v)\nreturn v\nendhandler\n";
    const struct {
        std::string expression;
        const char* result;
    } cases[] = {
        // Subtraction tells left from right grouping: right grouping would give 0.
        {chainOf("0", "-", "1", 10000), "int -9999 returned"},
        {chainOf("true", "and", "true", 10000), "bool 1 returned"},
        // ((1 = 1) = 1) compares a Boolean with an Integer: false, which then equals false.
        {chainOf("1", "=", "1", 3) + " = false", "bool 1 returned"},
        {chainOf("\"\"", "&", "\"\"", 9999) + " & \"x\"", "str x returned"},
        // Calls among the operands: the general path, with calls between the links.
        {chainOf("id(0)", "-", "1", 10000), "int -9999 returned"},
        {chainOf("0", "-", "id(1)", 10000), "int -9999 returned"},
        {"id(" + chainOf("0", "-", "1", 10000) + ")", "int -9999 returned"},
        // Mixed levels: each product is one operand of the sum.
        {chainOf("0", "+", "2 * 3", 5000), "int 29994 returned"},
        // An error in the middle ends the chain there.
        {chainOf("0", "-", "1", 5000) + " - true" + chainOf("", "-", "1", 5000), "error 14 integer required"},
        {chainOf("0", "-", "1", 5000) + " - p" + chainOf("", "-", "1", 5000), "error 9 undeclared variable read"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run("handler main()\nreturn " + c.expression + "\nendhandler\n" + helpers), c.result)
            << c.expression.substr(0, 40);
}

TEST(ScriptInterpreterTest, DeepRightNestingStaysBounded) {
    const auto outcome = [](const std::string& expression) {
        return run("handler main()\nreturn " + expression + "\nendhandler\nhandler id(v)\nreturn v\nendhandler\n");
    };
    const std::string tooDeep = "error 1 handler main: script nesting too deep";
    std::string parentheses = "1";
    std::string rightSums = "1";
    std::string calls = "1";
    std::string negations = "1";
    for (int i = 0; i < 300; ++i) {
        parentheses = "( " + parentheses + " )";
        rightSums = "1 - ( " + rightSums + " )";
        calls = "id(" + calls + ")";
        negations = "- " + negations;
    }
    EXPECT_EQ(outcome(parentheses), tooDeep);
    EXPECT_EQ(outcome(rightSums), tooDeep);
    EXPECT_EQ(outcome(calls), tooDeep);
    EXPECT_EQ(outcome(negations), tooDeep);
    // Each pair of parentheses here opens seven levels of precedence to the right.
    std::string levels = "1";
    for (int i = 0; i < 40; ++i) levels = "true or true and 1 = 1 > 0 & \"\" + 1 * ( " + levels + " )";
    EXPECT_EQ(outcome(levels), tooDeep);
}

// One table of operator cases, run through each way the interpreter evaluates operators:
// the copy-free path (operands that are only parameters), the general path (an operand
// wrapped in an identity call) and the arguments of a call that runs straight in its
// callee's frame (a call node whose callee compiled on an earlier pass).
TEST(ScriptInterpreterTest, OperatorsAgreeOnEveryEvaluationPath) {
    const ScriptValue minimum = makeInteger(-2147483647 - 1);
    const std::string longest(255, 'z');
    const struct {
        ScriptValue left;
        const char* op;
        ScriptValue right;
        std::string result;
        bool prefix = false; // a prefix operator on the right operand
    } cases[] = {
        {makeInteger(2147483647), "+", makeInteger(1), "int -2147483648 returned"},
        {minimum, "-", makeInteger(1), "int 2147483647 returned"},
        {makeInteger(65536), "*", makeInteger(65537), "int 65536 returned"},
        {makeInteger(-7), "/", makeInteger(2), "int -3 returned"},
        {makeInteger(7), "/", makeInteger(-2), "int -3 returned"},
        {makeInteger(5), "/", makeInteger(0), "error 55 division by zero"},
        {minimum, "/", makeInteger(-1), "error original IDIV overflow: processor-exception behavior is not emulated"},
        {makeBoolean(true), "/", makeInteger(0), "error 14 integer required"},
        {makeInteger(1), "+", makeString("1"), "error 14 integer required"},
        {makeInteger(1), ">", makeBoolean(true), "error 14 integer required"},
        {makeString("a"), "<", makeString("b"), "error 14 integer required"},
        {makeInteger(3), ">=", makeInteger(3), "bool 1 returned"},
        {makeInteger(3), "<=", makeInteger(2), "bool 0 returned"},
        {makeInteger(2), "<", makeInteger(3), "bool 1 returned"},
        {makeInteger(2), ">", makeInteger(3), "bool 0 returned"},
        {makeString("1"), "=", makeInteger(1), "bool 0 returned"},
        {makeString("1"), "<>", makeInteger(1), "bool 1 returned"},
        {makeString("ABC"), "=", makeString("abc"), "bool 1 returned"},
        {makeString("ABC"), "<>", makeString("abd"), "bool 1 returned"},
        {makeString("\xc4"), "=", makeString("\xe4"), "bool 0 returned"},
        {makeBoolean(true), "=", makeInteger(1), "bool 0 returned"},
        {makeBoolean(false), "=", makeBoolean(false), "bool 1 returned"},
        {makeInteger(1), "and", makeBoolean(true), "error 14 boolean operands required"},
        {makeBoolean(true), "or", makeString("x"), "error 14 boolean operands required"},
        {makeBoolean(false), "and", makeBoolean(true), "bool 0 returned"},
        {makeBoolean(false), "or", makeBoolean(true), "bool 1 returned"},
        {makeString("ab"), "&", makeString("CD"), "str abCD returned"},
        {makeString(longest), "&", makeString(""), "str " + longest + " returned"},
        {makeString(longest), "&", makeString("z"), "error 26 string exceeds 255 bytes"},
        {makeInteger(1), "&", makeString("a"), "error 14 string operands required"},
        {makeInteger(0), "not", makeBoolean(true), "bool 0 returned", true},
        {makeInteger(0), "not", makeInteger(1), "error 14 not requires boolean", true},
        {makeInteger(0), "-", minimum, "int -2147483648 returned", true},
        {makeInteger(0), "-", makeInteger(5), "int -5 returned", true},
        {makeInteger(0), "-", makeBoolean(true), "error 14 integer required", true},
        {makeInteger(0), "-", makeString("5"), "error 14 integer required", true},
    };
    // Operands for which the operator succeeds, so that the identity call's callee compiles.
    const auto harmless = [](const std::string& op) -> std::vector<ScriptValue> {
        if (op == "and" || op == "or" || op == "not") return {makeBoolean(true), makeBoolean(true)};
        if (op == "&") return {makeString("a"), makeString("b")};
        return {makeInteger(1), makeInteger(1)};
    };
    for (const auto& c : cases) {
        const std::string op = c.op;
        const auto apply = [&](const std::string& a, const std::string& b) {
            return c.prefix ? op + " " + b : a + " " + op + " " + b;
        };
        const ScriptProgram compiled =
            programOf("handler id(v)\nreturn v\nendhandler\n"
                      "handler copyFree(a, b)\nreturn " + apply("a", "b") + "\nendhandler\n"
                      "handler generalLeft(a, b)\nreturn " + apply("id(a)", "b") + "\nendhandler\n"
                      "handler generalRight(a, b)\nreturn " + apply("a", "id(b)") + "\nendhandler\n"
                      "handler inCall(a, b)\nreturn id(" + apply("a", "b") + ")\nendhandler\n");
        ScriptVM vm;
        const std::string label = std::to_string(c.left.number) + c.left.text + " " + op + " " +
                                  std::to_string(c.right.number) + c.right.text;
        for (const char* handler : {"copyFree", "generalLeft", "generalRight"})
            EXPECT_EQ(run(vm, compiled, handler, {c.left, c.right}), c.result) << handler << ": " << label;
        ASSERT_EQ(run(vm, compiled, "inCall", harmless(op)).rfind("error", 0), std::string::npos) << label;
        EXPECT_EQ(run(vm, compiled, "inCall", {c.left, c.right}), c.result) << "inCall: " << label;
    }
}

} // namespace
} // namespace vorn
