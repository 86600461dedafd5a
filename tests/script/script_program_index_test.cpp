// The compact token list, the sorted handler index and the slot table of handlers with many
// locals: the paths a program takes once it holds more than a few handlers or names.

#include "game/script/script_error.hpp"
#include "game/script/script_fixups.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_token_decoder.hpp"
#include "game/script/script_token_list.hpp"
#include "game/script/script_vm.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using scripttest::callOnScriptThread;
using scripttest::programOf;

std::int32_t numberFrom(ScriptVM& vm, const ScriptProgram& program, std::string_view handler,
                        std::vector<ScriptValue> args = {}) {
    return callOnScriptThread(vm, program, handler, std::move(args), "", "", true).value.number;
}

TEST(ScriptProgramIndexTest, ManyHandlersAreFoundAndTheLaterOfTwoNamesWins) {
    // Enough handlers that names share no short search; every name is met, in any case.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "handler Step" + std::to_string(i) + "()\nreturn " + std::to_string(i) + "\nendhandler\n";
    text += "handler STEP7()\nreturn 700\nendhandler\n";
    text += "handler step59()\nreturn 5900\nendhandler\n";
    const ScriptProgram program = programOf(text);
    ScriptVM vm;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "step" + std::to_string(i);
        const std::int32_t expected = i == 7 ? 700 : i == 59 ? 5900 : i;
        EXPECT_TRUE(program.hasHandler(name)) << name;
        EXPECT_EQ(numberFrom(vm, program, name), expected) << name;
        EXPECT_EQ(numberFrom(vm, program, "STEP" + std::to_string(i)), expected) << name;
    }
    EXPECT_FALSE(program.hasHandler("step60"));
    EXPECT_FALSE(program.hasHandler("step"));
    EXPECT_EQ(program.compiledHandler("step60"), nullptr);

    // Found by the name as written, the folded name handed back lives in the program.
    std::string_view folded;
    EXPECT_NE(program.compiledHandler(UnfoldedName("Step42"), folded), nullptr);
    EXPECT_EQ(folded, "step42");
}

TEST(ScriptProgramIndexTest, HandlersWithManyLocalsKeepEachApart) {
    // More locals than a short search covers, so names are found through the slot table;
    // the variable command looks them up by name at run time.
    std::string text = "handler sum(p0, p1)\nlocal ";
    for (int i = 0; i < 30; ++i) text += (i ? ", v" : "v") + std::to_string(i);
    text += "\n";
    for (int i = 0; i < 30; ++i) text += "v" + std::to_string(i) + " = " + std::to_string(i * i) + "\n";
    text += "for k = 1 to 2\nendfor\n";
    text += "@variable(\"V29\", v29 + p0)\n";
    text += "return v0 + v1 + v17 + v28 + v29 + p1 + k\nendhandler\n";
    const ScriptProgram program = programOf(text);
    ScriptVM vm;
    // 0 + 1 + 289 + 784 + (841 + 1000) + 5 + 3
    EXPECT_EQ(numberFrom(vm, program, "sum", {makeInteger(1000), makeInteger(5)}), 2923);
    EXPECT_EQ(program.compiledHandler("sum")->slotNames.size(), 33u); // p0, p1, v0..v29, k
}

TEST(ScriptProgramIndexTest, ProgramTokensKeepTheirTextAsStored) {
    const std::vector<std::uint8_t> record =
        authoring::assembleScript("handler Main()\n/ / a comment\nreturn \"MiXed\"\nendhandler\n");
    const ScriptProgram program(ResourceBytes{record.data(), record.size()});
    std::vector<ScriptToken> expected = filterScriptTokens(decodeScriptTokens({record.data(), record.size()}));
    const std::vector<ScriptToken>& tokens = program.tokens();
    ASSERT_EQ(tokens.size(), expected.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].kind, expected[i].kind) << i;
        EXPECT_EQ(tokens[i].value, expected[i].value) << i;
        EXPECT_EQ(tokens[i].text, expected[i].text) << i;
    }
    EXPECT_EQ(tokens[1].text, "Main");
}

TEST(ScriptProgramIndexTest, OnlyTextsTheCorrectionsLookForCallForTheRecordHash) {
    struct Case {
        const char* text;
        bool looked;
    };
    for (const Case& c : {Case{"exitode", true}, Case{"ExitOde", true}, Case{"cased", true}, Case{"IS", true},
                          Case{"subrack5", true}, Case{"BuyDrink", true}, Case{"clock", false},
                          Case{"exitodes", false}, Case{"i", false}, Case{"", false}, Case{"subrack6", false},
                          Case{"buydrinK ", false}})
        EXPECT_EQ(isScriptFixupName(c.text), c.looked) << c.text;

    const std::vector<std::uint8_t> plain = authoring::assembleScript("handler main()\nreturn 1\nendhandler\n");
    EXPECT_FALSE(decodeScriptTokenList({plain.data(), plain.size()}).mayNeedFixups);
    const std::vector<std::uint8_t> named =
        authoring::assembleScript("handler main()\nreturn \"Cased\"\nendhandler\n");
    EXPECT_TRUE(decodeScriptTokenList({named.data(), named.size()}).mayNeedFixups);
}

} // namespace
} // namespace vorn
