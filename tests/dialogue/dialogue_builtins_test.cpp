// The dialogue builtins' checks, the reply table, the parameters and the saved words.

#include "tests/dialogue/conversation.hpp"

#include "game/script/script_error.hpp"

#include <gtest/gtest.h>

namespace vorn::dialoguetest {
namespace {

// The script error of a call that needs no answer from the player, as "CODE message".
std::string failureOf(Conversation& talk, const std::string& handler) {
    // Only a ScriptError is turned into text; another exception escapes and fails the calling
    // test. A handler that returns normally gives "no error", which tests also compare against to
    // assert success.
    try {
        scripttest::callOnScriptThread(talk.vm, talk.program, handler, {}, "me", "", true);
    } catch (const ScriptError& error) {
        return std::to_string(error.code()) + " " + error.what();
    }
    return "no error";
}

// Nothing is caught here, so a script error fails the test instead of passing for a number. The
// session keeps its replies, parameters and generator between calls.
std::int32_t numberOf(Conversation& talk, const std::string& handler) {
    return scripttest::callOnScriptThread(talk.vm, talk.program, handler, {}, "me", "", true).value.number;
}

TEST(DialogueBuiltins, ChecksPuppetThenCountThenKinds) {
    Conversation talk("handler badcount()\n@12043(\"a\", \"b\")\nendhandler\n"
                      "handler badkind()\n@12044(1, 1)\nendhandler\n"
                      "handler badask()\nreturn @20028(\"soon\")\nendhandler\n"
                      "handler noargs()\nreturn @20107(1)\nendhandler\n"
                      "handler random()\nreturn @20001()\nendhandler\n"
                      "handler slot()\nreturn @16049(9)\nendhandler\n"
                      "handler slotzero()\n@16049(0, 1)\nendhandler\n"
                      "handler paramkind()\n@16049(1, \"x\")\nendhandler\n"
                      "handler paramvaluecount()\nreturn @16049(1, 2)\nendhandler\n");
    // Each handler breaks one rule while satisfying those checked before it: paramkind names a
    // valid slot, 1, so the string is what gets refused, and badkind passes two arguments, so the
    // count is not at fault.
    const std::pair<const char*, const char*> cases[] = {
        {"badcount", "14 invalid dialogue argument count"},
        {"badkind", "14 invalid dialogue argument type"},
        {"badask", "14 invalid dialogue argument type"},
        {"noargs", "14 invalid dialogue argument count"},
        {"random", "14 invalid dialogue argument count"},
        {"slot", "14 invalid puppetparam slot"},
        {"slotzero", "14 invalid puppetparam slot"},
        {"paramkind", "14 invalid dialogue argument type"},
        {"paramvaluecount", "14 invalid dialogue argument count"}, // a read takes the slot alone
    };
    for (const auto& [handler, message] : cases) EXPECT_EQ(failureOf(talk, handler), message) << handler;

    // Without a puppet every builtin refuses before looking at its arguments.
    talk.session.setPuppetPresent([] { return false; });
    for (const auto& [handler, message] : cases) EXPECT_EQ(failureOf(talk, handler), "45 no puppet open") << handler;
}

// Replies stay in the session between handler calls, so the order matters: five leaves five
// replies, clear empties the table, and only then does six start from nothing and meet the limit
// on its sixth addition. The last clear shows that the table can still be emptied after a refusal.
TEST(DialogueBuiltins, TheSixthReplyFails) {
    Conversation talk("handler fill(n)\nlocal i\nfor i = 1 to n\n@12044(\"r\", i)\nendfor\nreturn @20107()\n"
                      "endhandler\n"
                      "handler six()\nreturn fill(6)\nendhandler\nhandler five()\n@12041()\nreturn fill(5)\nendhandler\n"
                      "handler clear()\n@12041()\nreturn @20107()\nendhandler\n");
    EXPECT_EQ(numberOf(talk, "five"), 5);
    EXPECT_EQ(failureOf(talk, "clear"), "no error");
    EXPECT_EQ(failureOf(talk, "six"), "46 dialogue choice capacity exceeded");
    EXPECT_EQ(numberOf(talk, "clear"), 0);
}

TEST(DialogueBuiltins, ShufflingDrawsTwoNumbersPerSwapAndNoneForOneReply) {
    Conversation talk("handler one()\n@12044(\"only\", 1)\n@12083()\nreturn 0\nendhandler\n"
                      "handler two()\n@12044(\"second\", 2)\n@12083()\nreturn 0\nendhandler\n");
    const std::vector<std::uint32_t> before = talk.session.dialogueSnapshot();
    numberOf(talk, "one");
    EXPECT_EQ(talk.session.dialogueSnapshot(), before); // nothing drawn

    numberOf(talk, "two"); // two replies: 10 swaps, 20 draws
    // The reply added by the first handler is still in the table, so the second handler makes it
    // two. The expected state comes from a fresh generator with seed 1, the default in
    // ConversationOptions.
    DialogueRandom expected(1);
    for (int i = 0; i < 20; ++i) expected.next();
    // Of the 64 words, 0 to 7 hold parameter slots 1 to 8, the generator's words start at 8, and
    // its index is word 63.
    const std::vector<std::uint32_t> after = talk.session.dialogueSnapshot();
    EXPECT_EQ(after[63], expected.index);
    for (std::size_t i = 0; i < DialogueRandom::wordCount; ++i)
        EXPECT_EQ(after[8 + i], static_cast<std::uint32_t>(expected.words[i])) << i;
}

// The six calls share one session, so each goes on with the sequence that seed 12345 began.
TEST(DialogueBuiltins, TheRandomNumberIsTheGeneratorsDraw) {
    ConversationOptions options;
    options.seed = 12345;
    Conversation talk("handler roll()\nreturn @20001(6)\nendhandler\n", options);
    for (const std::int32_t expected : {6, 1, 1, 2, 4, 5}) EXPECT_EQ(numberOf(talk, "roll"), expected);
}

// Slots count from 1 and snapshot words from 0, so slot 5 is word 4. A value keeps its low 16 bits
// and reads back signed: 70000 becomes 4464, and -2 is saved as 0xFFFE yet read as -2.
TEST(DialogueBuiltins, ParametersAreSixteenBitSlots) {
    Conversation talk("handler write()\n@16049(3, 70000)\n@16049(5, -2)\nreturn 0\nendhandler\n"
                      "handler read()\nreturn @16049(5)\nendhandler\n");
    EXPECT_EQ(talk.session.puppetParameter(1), 0);
    EXPECT_EQ(talk.session.puppetParameter(2), 128);
    EXPECT_EQ(talk.session.puppetParameter(5), 888);
    numberOf(talk, "write");
    EXPECT_EQ(talk.session.puppetParameter(3), 70000 - 65536);
    EXPECT_EQ(numberOf(talk, "read"), -2);
    EXPECT_EQ(talk.session.dialogueSnapshot()[4], 0xFFFEu);
    talk.session.setPuppetParameter(8, 0x12345);
    EXPECT_EQ(talk.session.puppetParameter(8), 0x2345);
    // Direct access has its own message, different from the "invalid puppetparam slot" that the
    // builtin gives for a bad slot.
    for (const std::int32_t slot : {0, 9, -1}) {
        try {
            talk.session.puppetParameter(slot);
            ADD_FAILURE() << slot;
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.code(), 14);
            EXPECT_STREQ(error.what(), "invalid puppet parameter");
        }
    }
}

TEST(DialogueBuiltins, SnapshotRestoresParametersAndTheGenerator) {
    Conversation first("handler roll()\nreturn @20001(1000)\nendhandler\n");
    first.session.setPuppetParameter(7, -1);
    numberOf(first, "roll");
    const std::vector<std::uint32_t> words = first.session.dialogueSnapshot();
    ASSERT_EQ(words.size(), 64u);
    EXPECT_EQ(words[6], 0xFFFFu);
    EXPECT_EQ(words[63], 1u);

    // The second session starts from another seed, so equal rolls below must come from the
    // restored words.
    ConversationOptions other;
    other.seed = 99;
    Conversation second("handler roll()\nreturn @20001(1000)\nendhandler\n", other);
    second.session.restoreDialogue(words);
    EXPECT_EQ(second.session.puppetParameter(7), -1);
    EXPECT_EQ(second.session.dialogueSnapshot(), words);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(numberOf(second, "roll"), numberOf(first, "roll"));
}

TEST(DialogueBuiltins, DamagedSnapshotsChangeNothing) {
    Conversation talk("handler main()\nendhandler\n");
    const std::vector<std::uint32_t> good = talk.session.dialogueSnapshot();
    // One fault per copy: an index of 55, one past the last allowed; 63 words; 65 words; and a
    // parameter that needs more than 16 bits. Restoring must check the words before it stores any
    // of them.
    std::vector<std::vector<std::uint32_t>> damaged(4, good);
    damaged[0].back() = 55;
    damaged[1].pop_back();
    damaged[2].push_back(0);
    damaged[3][7] = 0x10000;
    for (std::vector<std::uint32_t>& words : damaged) {
        words[1] = 5; // would change a parameter if anything were taken
        try {
            talk.session.restoreDialogue(words);
            ADD_FAILURE() << "restored";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "invalid dialogue checkpoint");
        }
        EXPECT_EQ(talk.session.dialogueSnapshot(), good);
    }
    // The largest accepted values, index 54 and parameter 0xFFFF, must come back unchanged, which
    // fixes the limits from the inside.
    std::vector<std::uint32_t> edge = good;
    edge.back() = 54;
    edge[0] = 0xFFFF;
    talk.session.restoreDialogue(edge);
    EXPECT_EQ(talk.session.dialogueSnapshot(), edge);
}

} // namespace
} // namespace vorn::dialoguetest
