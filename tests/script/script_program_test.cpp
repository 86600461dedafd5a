// Program build (comments, ignored tokens, handler index) and the lazy handler compiler.

#include "game/script/script_error.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_thread.hpp"
#include "game/script/script_vm.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using scripttest::callOnScriptThread;
using scripttest::programOf;

// "int 5", "str abc", "bool 1", or "error CODE MESSAGE" / "error MESSAGE".
std::string outcome(const ScriptProgram& program, std::string_view handler, bool wantValue = true) {
    // The ScriptError clause stands first so that the error code reaches the text; the clause
    // after it has just a message to give. Compile errors and run errors both end up here, since a
    // handler compiles when it is first asked for.
    try {
        // A fresh VM for each call, so whatever one call has in common with the next lies in the
        // program.
        ScriptVM vm;
        const ScriptResult result = callOnScriptThread(vm, program, handler, {}, "", "", wantValue);
        // Indexed by the value's kind, so the order of these words must follow the numbering of
        // the kinds, and a further kind would need an entry here.
        static const char* kinds[] = {"int ", "str ", "bool "};
        // A string prints its text and the other kinds their number, which is why a true value
        // reads "bool 1".
        return kinds[result.value.kind] + (result.value.kind == ScriptValue::String ? result.value.text
                                                                                     : std::to_string(result.value.number));
    } catch (const ScriptError& error) {
        return "error " + std::to_string(error.code()) + " " + error.what();
    } catch (const std::exception& error) {
        return std::string("error ") + error.what();
    }
}

// Builds the program and calls no handler, so it shows what the build itself rejects, apart from
// the errors that wait until a handler compiles. Exceptions other than ScriptError pass through
// and fail the test.
std::string buildFailure(std::string_view text) {
    try {
        programOf(text);
    } catch (const ScriptError& error) {
        return "error " + std::to_string(error.code()) + " " + error.what();
    }
    return "built";
}

TEST(ScriptProgramTest, CommentsRunToTheLineBreakWhichStays) {
    // The comment swallows the "return 1" but not the line break, so the next line runs.
    EXPECT_EQ(outcome(programOf("handler main()\n/ / return 1\nreturn 2\nendhandler\n"), "main"), "int 2");
    // Without a later line break the comment takes everything to the end; the range then
    // closes at the list's end and the handler ends without a value.
    EXPECT_EQ(outcome(programOf("handler main()\nreturn 3 / / 1\nendhandler"), "main"), "int 3");
    // The comment takes both the return and the endhandler, which leaves an empty body. It is an
    // error here because outcome asks for a value unless told otherwise.
    EXPECT_EQ(outcome(programOf("handler main()\n/ / return 3 endhandler"), "main"),
              "error 6 handler did not return a requested value");
}

TEST(ScriptProgramTest, IgnoredTokensVanishEverywhere) {
    // The ignored tokens sit between the keyword and its name, inside the parameter list and
    // inside an expression. The name is looked for right after the handler keyword, so they must
    // be gone before the handlers are indexed.
    EXPECT_EQ(outcome(programOf("handler ignored Main ( ignored )\nreturn 1 ignored + 2\nendhandler\n"), "main"),
              "int 3");
}

TEST(ScriptProgramTest, HandlerIndex) {
    // The first two names fold to the same "twice", and the later one must win. The last two
    // handlers have no endhandler: one range ends at the next handler keyword, the other at the
    // end of the list.
    const ScriptProgram program = programOf("handler Twice()\nreturn 1\nendhandler\n"
                                            "handler TWICE()\nreturn 2\nendhandler\n"
                                            "handler open()\nreturn 3\n"
                                            "handler last()\nreturn 4\n");
    EXPECT_TRUE(program.hasHandler("twice"));
    EXPECT_FALSE(program.hasHandler("Twice")); // lookups take folded names
    EXPECT_EQ(outcome(program, "twice"), "int 2");
    EXPECT_EQ(outcome(program, "open"), "int 3"); // closed by the next handler keyword
    // Calling through the VM accepts any case, unlike the direct lookup above.
    EXPECT_EQ(outcome(program, "LAST"), "int 4");
    // An unknown name gives null, not an exception.
    EXPECT_EQ(program.compiledHandler("absent"), nullptr);

    // A missing name fails the whole build, although main before it is well formed.
    EXPECT_EQ(buildFailure("handler main()\nendhandler\nhandler 5\n"), "error 14 code name expected");
    // The text must end right at the keyword: a line break after it would be a next token that is
    // not a name, and the build would fail as above.
    EXPECT_EQ(buildFailure("handler main()\nreturn 1\nhandler"), "built"); // a last handler token has no name to check
}

TEST(ScriptProgramTest, CompileErrorsCarryTheHandlerNameAndCode) {
    // Each body is joined directly to "handler main", so it begins with the parameter list. The
    // codes tell an unclosed if (29), for (30), switch (31) and while (37) apart, though their
    // messages are the same.
    const struct {
        const char* body;
        const char* error;
    } cases[] = {
        {" ", "error 2 handler main: unexpected script token"}, // empty range: no parameter list
        {"(a b)\n", "error 2 handler main: unexpected script token"},
        {"(5)\n", "error 14 handler main: variable name expected"},
        {"() 1\n", "error 27 handler main: expected line break"},
        {"()\nif true\n", "error 29 handler main: unexpected script token"},
        {"()\nfor i = 1 to 2\n", "error 30 handler main: unexpected script token"},
        {"()\nswitch 1\n", "error 31 handler main: unexpected script token"},
        {"()\nwhile true\n", "error 37 handler main: unexpected script token"},
        {"()\nfor i 1 to 2\nendfor\n", "error 2 handler main: unexpected script token"},
        {"()\nfor 1 = 1 to 2\nendfor\n", "error 14 handler main: variable name expected"},
        {"()\nlocal a,\n", "error 14 handler main: variable name expected"},
        {"()\nx = ", "error 14 handler main: missing expression"},
        {"()\nfoo\n", "error 1 handler main: statement must be assignment or call"},
        {"()\nreturn @tick\n", "error 14 handler main: command requires parentheses"},
        {"()\n@visualeffect(3, 1)\n", "error 14 handler main: visualeffect requires an original effect keyword"},
        {"()\n@visualeffect(effect2 1)\n", "error 28 handler main: unexpected script token"},
        {"()\n@visualeffect(effect2, 1\n", "error 2 handler main: unexpected script token"},
        {"()\nexit(\n", "error 2 handler main: unexpected script token"},
        {"()\nreturn (1\n", "error 2 handler main: unexpected script token"},
        {"()\nreturn else\n", "error 14 handler main: invalid expression operand opcode 4008 at token 6"},
        // The index counts in the program's list, after ignored tokens are gone.
        {"()\nignored ignored x = 1\nelse\n", "error 14 handler main: invalid expression operand opcode 4008 at token 9"},
    };
    // The token numbers in the last two rows count from 0 at the handler keyword: handler 0, main
    // 1, the parentheses 2 and 3, line break 4, return 5, else 6. In the last row x is 5, = is 6,
    // 1 is 7, the line break 8 and else 9; counting the two ignored tokens would give 11.
    for (const auto& c : cases) {
        // The build must succeed for each row; a throw here is not caught, so the errors are shown
        // to come from compiling the handler.
        const ScriptProgram program = programOf(std::string("handler main") + c.body + "endhandler\n");
        EXPECT_EQ(outcome(program, "main"), c.error) << c.body;
    }
}

TEST(ScriptProgramTest, CompilationIsLazyAndFailsOnEveryCall) {
    // callsBad is well formed itself. Its error comes from the call it makes, so the message names
    // bad and not the caller.
    const ScriptProgram program = programOf("handler good()\nreturn 1\nendhandler\n"
                                            "handler bad()\nreturn 1 + endhandler\n"
                                            "handler callsBad()\nbad()\nreturn 2\nendhandler\n");
    EXPECT_EQ(outcome(program, "good"), "int 1");
    // The second attempt shows that a failed compile leaves nothing behind that a later call would
    // take for a compiled handler.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(outcome(program, "bad"), "error 14 handler bad: missing expression");
        EXPECT_EQ(outcome(program, "callsbad"), "error 14 handler bad: missing expression");
    }
}

TEST(ScriptProgramTest, StatementForms) {
    // The first switch is closed by endif, which is accepted as well as endswitch. The errors here
    // lack the "handler main: " prefix that compile errors carry: they are raised while the body
    // runs, even the one for the stray endif.
    const struct {
        const char* body;
        const char* result;
    } cases[] = {
        {"exit()\n", "error 6 handler did not return a requested value"},
        {"pass()\n", "int 0"},
        {"switch 2\ncase 1\nreturn 1\ncase 2\nreturn 2\nendif\nreturn 3\n", "int 2"},
        {"switch 1\nreturn 9\ncase 1\nendswitch\nreturn 3\n", "int 3"}, // the preamble never runs
        {"if false\nreturn 1\nelse\nif true\nreturn 2\nendif\nendif\n", "int 2"},
        {"return\n", "error 14 return has no requested value"},
        {"endif\n", "error 29 unmatched block closing statement"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(programOf(std::string("handler main()\n") + c.body + "endhandler\n"), "main"), c.result)
            << c.body;
}

TEST(ScriptProgramTest, Precedence) {
    // Most rows give another result if grouped the other way. "10 - 4 - 3" would be 9 if it
    // grouped from the right, "100 / 10 / 5" would be 50, and "not true and false" would be true
    // if not took in the whole rest. "- 7 / 2" gives -3 because division drops the fraction
    // towards zero.
    const struct {
        const char* expression;
        const char* result;
    } cases[] = {
        {"2 + 3 * 4", "int 14"},
        {"\"a\" & \"b\" = \"AB\"", "bool 1"},
        {"not true and false", "bool 0"},
        {"not false or true", "bool 1"},
        {"- 3 * 4", "int -12"},
        {"- 7 / 2", "int -3"},
        {"10 - 4 - 3", "int 3"},
        {"100 / 10 / 5", "int 2"},
        {"1 < 2 = true", "bool 1"},
        {"true or true and false", "bool 1"},
        {"( 2 + 3 ) * 4", "int 20"},
        {"\"x\" & 1 + 2 = \"x\"", "error 14 string operands required"}, // & binds looser than +
    };
    for (const auto& c : cases)
        EXPECT_EQ(outcome(programOf(std::string("handler main()\nreturn ") + c.expression + "\nendhandler\n"), "main"),
                  c.result)
            << c.expression;
}

TEST(ScriptProgramTest, HostileNestingFailsInsteadOfExhaustingTheStack) {
    // The parentheses balance, so depth is the one thing wrong with this expression. The bound
    // must stop the compiler on the way in, before 5000 nested calls are on the stack.
    std::string deep = "handler main()\nreturn ";
    for (int i = 0; i < 5000; ++i) deep += "( ";
    deep += "1";
    for (int i = 0; i < 5000; ++i) deep += " )";
    EXPECT_EQ(outcome(programOf(deep + "\nendhandler\n"), "main"), "error 1 handler main: script nesting too deep");

    // A long left chain is no deeper than its operands.
    std::string longSum = "handler main()\nreturn 1";
    // With 5000 operators the chain is far beyond the nesting bound, so neither compiling nor
    // evaluating may count each operator as one level. The result is the first 1 plus 5000 more.
    for (int i = 0; i < 5000; ++i) longSum += " + 1";
    EXPECT_EQ(outcome(programOf(longSum + "\nendhandler\n"), "main"), "int 5001");

    std::string blocks = "handler main()\n";
    // None of these blocks is closed. The nesting error must come before the end of the handler is
    // reached, or the error would be the one for an unclosed if.
    for (int i = 0; i < 5000; ++i) blocks += "if true\n";
    EXPECT_EQ(outcome(programOf(blocks + "endhandler\n"), "main"), "error 1 handler main: script nesting too deep");

    // Realistic depths stay fine.
    std::string sum = "handler main()\nreturn 0";
    for (int i = 0; i < 100; ++i) sum += " + 1";
    EXPECT_EQ(outcome(programOf(sum + "\nendhandler\n"), "main"), "int 100");
}

// A program lends its handlers' arenas spare room in turn as they compile: whatever the order,
// and with a compile failing in between, every handler comes out whole and stays so while
// the others compile after it.
TEST(ScriptProgramTest, HandlersCompiledInAnyOrderKeepTheirOwnForm) {
    // The sum of 1 to 40 is 820. The joined strings ahead of it give this handler texts to store
    // as well as numbers.
    std::string large = "handler large()\nlocal y\ny = \"n\" & \"m\"\nreturn 1";
    for (int i = 2; i <= 40; ++i) large += " + " + std::to_string(i);
    large += "\nendhandler\n";
    // bad fails in its last statement, after its local and a string assignment have already been
    // compiled, so the failure comes with storage partly filled. calls needs small and mid, 3 +
    // 10, and makes them compile during its own run if they have not yet.
    const std::string text = "handler empty()\nendhandler\n"
                             "handler small()\nreturn 2 + 1\nendhandler\n"
                             "handler bad()\nlocal x\nx = \"text\" & \"more\"\nreturn 1 + endhandler\n"
                             "handler mid()\nlocal x\nx = 5\nif x > 3\nx = x * 2\nendif\nreturn x\nendhandler\n"
                             "handler calls()\nreturn small() + mid()\nendhandler\n"
                             "handler text()\nreturn \"a\" & \"B\"\nendhandler\n" +
                             large;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"empty", "error 6 handler did not return a requested value"},
        {"small", "int 3"},
        {"bad", "error 14 handler bad: missing expression"},
        {"mid", "int 10"},
        {"calls", "int 13"},
        {"text", "str aB"},
        {"large", "int 820"},
    };
    std::vector<std::size_t> order(expected.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Seven handlers make 14 turns: turns 0 to 6 are the rotations and 7 to 13 the same ones
    // reversed. Turn 8 rotates by one to 1 2 3 4 5 6 0 and then calls 0 6 5 4 3 2 1.
    for (std::size_t turn = 0; turn < 2 * order.size(); ++turn) {
        // Every rotation of the list, forwards and backwards.
        std::vector<std::size_t> calls = order;
        std::rotate(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(turn % order.size()), calls.end());
        if (turn >= order.size()) std::reverse(calls.begin(), calls.end());
        // Built anew each turn, because a program keeps the handlers it has compiled and a second
        // order would find nothing left to compile.
        const ScriptProgram program = programOf(text);
        for (const std::size_t i : calls)
            EXPECT_EQ(outcome(program, expected[i].first), expected[i].second) << expected[i].first << " turn " << turn;
        // By now every handler has been asked for, so this pass would show one whose stored form
        // was overwritten by a later compile.
        for (const auto& [name, result] : expected) EXPECT_EQ(outcome(program, name), result) << name << " again";
    }
}

// Compiling takes no lock: different handlers of one program may compile on several threads
// at once, as they could when each compiled into storage of its own.
TEST(ScriptProgramTest, DifferentHandlersOfOneProgramCompileOnThreadsAtOnce) {
    constexpr int handlers = 8;
    std::string text;
    for (int i = 0; i < handlers; ++i) {
        // Handler number i multiplies by i + 1 and then has i further lines, so the handlers
        // differ in size as well as in result.
        text += "handler h" + std::to_string(i) + "(a)\nlocal x\nx = a * " + std::to_string(i + 1) + "\n";
        for (int line = 0; line < i; ++line) text += "x = x + " + std::to_string(line) + "\n";
        text += "return x\nendhandler\n";
    }
    for (int round = 0; round < 20; ++round) {
        const ScriptProgram program = programOf(text);
        // The threads spin on this flag until the last one exists, so that their compiles overlap
        // instead of running one by one as threads start.
        std::atomic<bool> go{false};
        // Script threads, as script work runs on them in the engine.
        std::vector<std::unique_ptr<ScriptThread>> threads;
        // Sized before the threads start, so it never reallocates, and each thread writes its own
        // element. That needs no lock, as the elements are read after the joins.
        std::vector<const CompiledHandler*> compiled(handlers, nullptr);
        // The index is captured by value because the loop goes on changing it; the rest is
        // captured by reference and outlives the threads, which are joined below.
        for (int i = 0; i < handlers; ++i)
            threads.push_back(std::make_unique<ScriptThread>([&, i] {
                while (!go.load()) std::this_thread::yield();
                compiled[i] = program.compiledHandler("h" + std::to_string(i));
            }));
        go.store(true);
        // Joining also rethrows what the thread threw, so a failed compile ends the test here.
        for (const auto& thread : threads) thread->join();
        ScriptVM vm;
        for (int i = 0; i < handlers; ++i) {
            ASSERT_NE(compiled[i], nullptr);
            // A later lookup must find the very handler its thread compiled, not compile another.
            EXPECT_EQ(program.compiledHandler("h" + std::to_string(i)), compiled[i]);
            const ScriptResult result =
                callOnScriptThread(vm, program, "h" + std::to_string(i), {makeInteger(10)}, "", "", true);
            // The added lines sum 0 to i - 1, which is i * (i - 1) / 2. For i = 3 that is 10 * 4 +
            // (0 + 1 + 2) = 43.
            EXPECT_EQ(result.value.number, 10 * (i + 1) + i * (i - 1) / 2) << i;
        }
    }
}

} // namespace
} // namespace vorn
