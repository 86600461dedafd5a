// The corrections are chosen by the hash of a whole original record, which a test cannot
// forge; the rules are therefore checked on token lists directly.

#include "game/script/script_fixups.hpp"
#include "tools/authoring/script_assembler.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Checks the token corrections made to scripts and the table that picks them by hash. Source text
// is assembled into tokens, a rule is applied to that list directly, and results are compared
// mostly by token kind, which shows what was replaced, added or removed. Two cases leave that
// path: one looks up rules from bare hashes, and the last passes record bytes along with the
// tokens.
std::vector<ScriptToken> tokensOf(std::string_view text) {
    std::vector<ScriptToken> tokens;
    for (const authoring::ScriptRecordToken& entry : authoring::parseScriptText(text).tokens)
        tokens.push_back(entry.token);
    return tokens;
}

std::vector<std::uint16_t> kindsOf(const std::vector<ScriptToken>& tokens) {
    std::vector<std::uint16_t> kinds;
    for (const ScriptToken& token : tokens) kinds.push_back(token.kind);
    return kinds;
}

std::vector<std::uint16_t> fixedKinds(std::string_view text, ScriptFixupRule rule) {
    return kindsOf(applyScriptFixupRules(tokensOf(text), {rule}));
}

TEST(ScriptFixupsTest, HashesSelectTheirRules) {
    using R = ScriptFixupRule;
    const struct {
        std::uint64_t hash;
        std::vector<R> rules;
    } cases[] = {
        {0x6679987640291e6full, {R::ExitodeIsExit}},       {0x99897a6605535731ull, {R::ExitodeIsExit}},
        {0x7d3946f0cfd99f33ull, {R::CasedIsCase}},         {0x2cc70800b99eb800ull, {R::DropIsAfterClock}},
        {0xf040927343d09998ull, {R::CloseSubrack5Switch}}, {0x74814415a67718e4ull, {R::CloseSubrack5Switch}},
        {0x516d1bee0f535898ull, {R::BuydrinkExitReturnsOne}}, {0x516d1bee0f535899ull, {}},
    };
    // The last two hashes differ by one, ending in 898 and 899: the first selects a rule and the
    // second an empty list, so a near match selects nothing.
    for (const auto& c : cases) EXPECT_EQ(scriptFixupRulesFor(c.hash), c.rules) << std::hex << c.hash;
}

TEST(ScriptFixupsTest, ExitodeAndCasedBecomeKeywords) {
    // Matching ignores letter case but needs the whole word: ExitODE turns into Exit, while
    // exitodes, one letter longer, stays an Identifier.
    EXPECT_EQ(fixedKinds("ExitODE exitodes\n", ScriptFixupRule::ExitodeIsExit),
              (std::vector<std::uint16_t>{token::Exit, token::Identifier, token::LineBreak}));
    // The quoted "cased" has the same letters but must stay a StringLiteral, so matching on text
    // alone would not do.
    EXPECT_EQ(fixedKinds("CASED 3 \"cased\"\n", ScriptFixupRule::CasedIsCase),
              (std::vector<std::uint16_t>{token::Case, token::IntegerLiteral, token::StringLiteral, token::LineBreak}));
    // A rule only acts when selected.
    EXPECT_EQ(fixedKinds("exitode\n", ScriptFixupRule::CasedIsCase),
              (std::vector<std::uint16_t>{token::Identifier, token::LineBreak}));
}

TEST(ScriptFixupsTest, IsAfterClockBeforeGreaterIsDropped) {
    const auto rule = ScriptFixupRule::DropIsAfterClock;
    EXPECT_EQ(fixedKinds("if Clock IS > 3", rule),
              (std::vector<std::uint16_t>{token::If, token::Identifier, token::Greater, token::IntegerLiteral}));
    // Each condition matters: another neighbour, another operator, first or last place.
    EXPECT_EQ(fixedKinds("time is > 3", rule).size(), 4u);
    EXPECT_EQ(fixedKinds("clock is < 3", rule).size(), 4u);
    EXPECT_EQ(fixedKinds("is >", rule).size(), 2u);
    EXPECT_EQ(fixedKinds("clock is", rule).size(), 2u);
    // The neighbours are read in the list as decoded: "clock is is >" keeps the first "is"
    // (followed by "is", not ">") and keeps the second (preceded by "is", not "clock").
    EXPECT_EQ(fixedKinds("clock is is >", rule).size(), 4u);
}

TEST(ScriptFixupsTest, Subrack5GetsItsSwitchClosed) {
    // SUBRACK5 sits between two other handlers to show that they gain nothing: 20 tokens become
    // 22, and the new EndSwitch and LineBreak stand just before the middle EndHandler.
    const std::vector<ScriptToken> fixed = applyScriptFixupRules(
        tokensOf("handler other()\nendhandler\nhandler SUBRACK5()\nendhandler\nhandler after()\nendhandler"),
        {ScriptFixupRule::CloseSubrack5Switch});
    const std::vector<std::uint16_t> expected = {
        token::Handler, token::Identifier, token::OpenParen, token::CloseParen, token::LineBreak,
        token::EndHandler, token::LineBreak,
        token::Handler, token::Identifier, token::OpenParen, token::CloseParen, token::LineBreak,
        token::EndSwitch, token::LineBreak, token::EndHandler, token::LineBreak,
        token::Handler, token::Identifier, token::OpenParen, token::CloseParen, token::LineBreak,
        token::EndHandler};
    EXPECT_EQ(kindsOf(fixed), expected);
    // Index 12 is the inserted EndSwitch, after 7 tokens for the first handler and 5 for the
    // SUBRACK5 header line.
    EXPECT_EQ(fixed[12].value, 0);
    EXPECT_TRUE(fixed[12].text.empty());
}

TEST(ScriptFixupsTest, ExitInBuydrinkReturnsOne) {
    const std::vector<ScriptToken> fixed = applyScriptFixupRules(
        tokensOf("handler buydrink()\nexit\nendhandler\nhandler other()\nexit\nendhandler"),
        {ScriptFixupRule::BuydrinkExitReturnsOne});
    // One exit becomes two tokens, so 17 become 18 and the later exit moves from index 14 to 15. A
    // wrong size stops the test before the indexing below.
    ASSERT_EQ(fixed.size(), 18u);
    EXPECT_EQ(fixed[5].kind, token::Return);
    EXPECT_EQ(fixed[6].kind, token::IntegerLiteral);
    EXPECT_EQ(fixed[6].value, 1);
    EXPECT_EQ(fixed[15].kind, token::Exit); // the other handler keeps its exit
}

TEST(ScriptFixupsTest, OtherRecordsKeepTheirTokens) {
    // Three rules would change this list if selected, through exitode, cased and the exit inside
    // buydrink, so unchanged kinds show that none of them was applied.
    const std::vector<ScriptToken> tokens = tokensOf("handler buydrink()\nexitode\nexit\ncased\nendhandler\n");
    const std::vector<std::uint8_t> anyRecord = {1, 2, 3};
    const std::vector<ScriptToken> kept = applyScriptFixups({anyRecord.data(), anyRecord.size()}, tokens);
    EXPECT_EQ(kindsOf(kept), kindsOf(tokens));
}

} // namespace
} // namespace vorn
