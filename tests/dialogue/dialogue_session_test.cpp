// Conversations as the player has them: the test plays the main thread, answering each
// request the script's says and asks open on the worker.

#include "tests/dialogue/conversation.hpp"

#include <gtest/gtest.h>

namespace vorn::dialoguetest {
namespace {

// Runs short scripts on a session's worker and checks the conversation from the outside: which
// request opens, which answers it accepts and what value the script gets back. A say or a question
// holds the script until its request is answered, skipped or timed out. Answers name their request
// by id, so a call with a stale or wrong id returns false and leaves the open request alone.
// Captions, timeouts and idles advance through the tick calls the tests make, which is why exact
// boundaries can be checked. The script's return value, read last, shows how it went on.
const char* const threeSaysAndAQuestion = "handler main()\n"
                                          "@12043(\"hello\")\n@12043(\"more\")\n@12043(\"third\")\n"
                                          "@12044(\"Yes\", 1)\n@12044(\"No\", 2)\n"
                                          "return @20028(-1)\n"
                                          "endhandler\n";

// The 7 can only come back once the say has returned. The refused calls come first and must leave
// the line open, or the real answer after them would find nothing to finish.
TEST(DialogueConversation, SayWaitsUntilTheLineFinished) {
    Conversation talk("handler main()\n@12043(\"hello\")\nreturn 7\nendhandler\n");
    talk.start();
    const DialogueRequest line = talk.next();
    EXPECT_EQ(line.kind, DialogueRequest::Line);
    EXPECT_EQ(line.text, "hello");
    EXPECT_EQ(line.purpose, DialogueRequest::Said);
    EXPECT_EQ(line.highlight, -1);
    EXPECT_FALSE(talk.session.answerValue(line.id, 1));     // a line only finishes
    EXPECT_FALSE(talk.session.answerValue(line.id + 1, 0)); // not the open request
    EXPECT_FALSE(talk.session.chooseIndex(line.id, 0));
    EXPECT_FALSE(talk.session.repeatLines(line.id));
    EXPECT_TRUE(talk.session.currentRequest().present);
    EXPECT_TRUE(talk.session.answerValue(line.id, 0));
    EXPECT_EQ(talk.result(), 7);
    EXPECT_FALSE(talk.session.currentRequest().present);
    EXPECT_FALSE(talk.session.answerValue(line.id, 0)); // answered already
}

// Interrupting ends the open line and also passes the says behind it. The skip stops at the
// question, because a choice needs a real answer.
TEST(DialogueConversation, SkippingALinePassesTheRestUntilTheNextQuestion) {
    Conversation talk(std::string(threeSaysAndAQuestion) + "handler after()\n@12043(\"more\")\nreturn 3\nendhandler\n");
    talk.start();
    const DialogueRequest first = talk.next();
    EXPECT_TRUE(talk.session.interrupt(first.id));
    const DialogueRequest question = talk.next(first.id);
    EXPECT_EQ(question.kind, DialogueRequest::Choice); // "more" and "third" returned at once
    // Counts "more" and "third", which never opened a request. The interrupted "hello" did open
    // one and is not counted.
    EXPECT_EQ(talk.session.statistics().saysSkipped, 2u);
    ASSERT_EQ(question.choices.size(), 2u);
    EXPECT_EQ(question.choices[1].text, "No");
    EXPECT_EQ(question.choices[1].value, 2);
    // Picks by position, counted from 0: index 1 is "No", so the script receives its value 2, not
    // the index.
    EXPECT_TRUE(talk.session.chooseIndex(question.id, 1));
    EXPECT_EQ(talk.result(), 2);

    talk.start("after"); // the question cleared the skip: lines play again
    const DialogueRequest again = talk.next();
    EXPECT_EQ(again.text, "more");
    talk.session.answerValue(again.id, 0);
    EXPECT_EQ(talk.result(), 3);
}

TEST(DialogueConversation, ASayWithoutALineIsACaptionThatEndsByTime) {
    struct Case {
        std::string text;
        std::int32_t duration;
    };
    // The expected durations fit (length / 2 * 50 + 3000) / 3 in whole numbers. "unknown words"
    // has 13 characters, so 6 * 50 + 3000 = 3300 and a third of it is 1100. Empty text and a
    // single character both halve to 0 and get the minimum of 1000.
    const Case cases[] = {{"", 1000}, {"x", 1000}, {"unknown words", (6 * 50 + 3000) / 3}};
    for (const Case& c : cases) {
        Conversation talk("handler main(t)\n@12043(t)\nreturn 1\nendhandler\n");
        // Starts the worker directly because the handler takes the text as an argument. The lambda
        // holds c and talk by reference, so both must stay alive until the run ends.
        talk.session.startWorker([&] { talk.vm.call(talk.program, "main", {makeString(c.text)}, "me", "", true); });
        const DialogueRequest caption = talk.next();
        EXPECT_EQ(caption.kind, DialogueRequest::Caption);
        EXPECT_EQ(caption.text, c.text);
        EXPECT_EQ(caption.duration, c.duration) << c.text;
        EXPECT_FALSE(talk.session.answerValue(caption.id, 0)); // only time ends a caption
        EXPECT_FALSE(talk.session.interrupt(caption.id));
        // Started just before the 32-bit clock wraps: the deadline lies after the wrap.
        const std::uint32_t start = 0xFFFFFF00u;
        // The first tick a caption sees sets its starting time. With 1000 to run from 0xFFFFFF00,
        // which is 256 before the wrap, the deadline is 744 after it. Comparing plain clock values
        // would end the caption at once.
        talk.session.tick(10, start);
        // One unit short of the duration the caption must still be open. The tick after this one
        // reaches the duration exactly and ends it.
        talk.session.tick(11, start + static_cast<std::uint32_t>(c.duration) - 1);
        EXPECT_TRUE(talk.session.currentRequest().present) << c.text;
        talk.session.tick(12, start + static_cast<std::uint32_t>(c.duration));
        // The value does not matter here. Getting one shows that the caption's end released the
        // script.
        talk.result();
    }
}

// A caption's time follows the characters that were really shown, as the window reports them
// through captionShown. The full 35 characters would give (17 * 50 + 3000) / 3 = 1283, while 4
// shown characters give 3100 / 3 = 1033.
TEST(DialogueConversation, ACaptionLastsForWhatTheWindowCouldShow) {
    Conversation talk("handler main()\n@12043(\"a caption far too long for one line\")\nreturn 0\nendhandler\n");
    talk.start();
    const DialogueRequest caption = talk.next();
    // More characters than the text has is refused, and so is a report for another request.
    // Neither may alter the duration.
    EXPECT_FALSE(talk.session.captionShown(caption.id, caption.text.size() + 1));
    EXPECT_FALSE(talk.session.captionShown(caption.id + 1, 4));
    talk.session.tick(1, 5000);
    // The report arrives after the caption's clock has started at 5000. It shortens the duration
    // but does not restart the clock, so the caption ends at 6033.
    EXPECT_TRUE(talk.session.captionShown(caption.id, 4));
    EXPECT_EQ(talk.session.currentRequest().duration, (2 * 50 + 3000) / 3);
    talk.session.tick(2, 5000 + 1032);
    EXPECT_TRUE(talk.session.currentRequest().present);
    talk.session.tick(3, 5000 + 1033);
    talk.result();
}

// Even a timeout of zero leaves the question open for the tick value that first sees it. Only a
// different tick value counts as time passing; the clock in the second argument moves from 0 to 10
// here without effect.
TEST(DialogueConversation, TimeoutZeroAnswersMinusTwoOnTheNextTickValue) {
    Conversation talk("handler main()\nreturn @20028(0)\nendhandler\n");
    talk.start();
    const DialogueRequest question = talk.next();
    EXPECT_EQ(question.timeout, 0);
    talk.session.tick(500, 0);
    talk.session.tick(500, 10); // the same tick value again: time has not moved
    EXPECT_TRUE(talk.session.currentRequest().present);
    talk.session.tick(501, 20);
    EXPECT_EQ(talk.result(), -2);
}

TEST(DialogueConversation, ANegativeTimeoutNeverExpires) {
    Conversation talk("handler main()\nreturn @20028(-5)\nendhandler\n");
    talk.start();
    const DialogueRequest question = talk.next();
    // Far past the largest 32-bit tick, as on a machine that has been up for years.
    const std::uint64_t base = std::uint64_t{1} << 33;
    // The same id after 20000 ticks means the question neither expired nor closed and came back
    // under a new id.
    for (std::uint64_t t = 0; t < 20000; ++t) talk.session.tick(base + t * 1000, 0);
    EXPECT_EQ(talk.session.currentRequest().id, question.id);
    EXPECT_TRUE(talk.session.answerValue(question.id, -1)); // dismissed
    EXPECT_EQ(talk.result(), -1);
}

TEST(DialogueConversation, AVoicedReplyPlaysBeforeItsValueIsAnswered) {
    ConversationOptions options;
    options.voicedReplies = {"Yes"};
    Conversation talk(threeSaysAndAQuestion, options);
    talk.start();
    std::uint64_t id = 0;
    // The id is assigned inside the call, so each round answers the request it has just taken and
    // hands that id to the following next. Three rounds use up the three says.
    for (int i = 0; i < 3; ++i) talk.session.answerValue(id = talk.next(id).id, 0);
    const DialogueRequest question = talk.next(id);
    EXPECT_FALSE(talk.session.answerValue(question.id, 9)); // no reply has that value
    // Two replies have the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_FALSE(talk.session.chooseIndex(question.id, 2));
    EXPECT_TRUE(talk.session.answerValue(question.id, 1)); // "Yes" by its value
    const DialogueRequest voiced = talk.next(question.id);
    EXPECT_EQ(voiced.kind, DialogueRequest::Line);
    EXPECT_EQ(voiced.purpose, DialogueRequest::ReplyVoiced);
    EXPECT_EQ(voiced.text, "Yes");
    // The index of the chosen reply, so that it can be marked among the visible ones. An ordinary
    // said line carries -1 instead.
    EXPECT_EQ(voiced.highlight, 0);
    EXPECT_EQ(voiced.choices.size(), 2u); // the replies stay visible while it plays
    // Choosing a voiced reply does not release the script yet. It stays inside the question until
    // the voiced line is answered too.
    EXPECT_FALSE(talk.session.finished());
    EXPECT_TRUE(talk.session.answerValue(voiced.id, 0));
    EXPECT_EQ(talk.result(), 1);
    EXPECT_EQ(talk.session.statistics().voicedReplies, 1u);
}

TEST(DialogueConversation, RepeatReplaysTheRecentLinesThenAsksAgain) {
    Conversation talk(threeSaysAndAQuestion);
    talk.start();
    std::uint64_t id = 0;
    for (int i = 0; i < 3; ++i) talk.session.answerValue(id = talk.next(id).id, 0);
    const DialogueRequest question = talk.next(id);
    EXPECT_TRUE(talk.session.repeatLines(question.id));
    id = question.id;
    // Replays come oldest first, in the order they were said. Each is a request of its own with a
    // new id and must be answered before the next one opens.
    for (const char* expected : {"hello", "more", "third"}) {
        const DialogueRequest replay = talk.next(id);
        EXPECT_EQ(replay.text, expected);
        EXPECT_EQ(replay.purpose, DialogueRequest::Replayed);
        EXPECT_TRUE(talk.session.answerValue(id = replay.id, 0));
    }
    const DialogueRequest again = talk.next(id);
    EXPECT_EQ(again.kind, DialogueRequest::Choice);
    EXPECT_NE(again.id, question.id);
    EXPECT_FALSE(talk.session.chooseIndex(question.id, 0)); // stale: the question came back anew
    EXPECT_EQ(talk.session.statistics().repeats, 1u);
    EXPECT_EQ(talk.session.statistics().replayedLines, 3u);
    EXPECT_TRUE(talk.session.chooseIndex(again.id, 0));
    EXPECT_EQ(talk.result(), 1);
}

// A voiced reply belongs to what was said since, so a repeat at the second question starts with
// "Yes" and goes on with "more". The two carry different purposes, which tells the reply from the
// script's own lines.
TEST(DialogueConversation, RepeatAfterAVoicedReplySpeaksTheReplyFirst) {
    ConversationOptions options;
    options.voicedReplies = {"Yes"};
    Conversation talk("handler main()\nlocal a\n@12044(\"Yes\", 1)\na = @20028(-1)\n@12043(\"more\")\nreturn @20028(-1)\n"
                      "endhandler\n",
                      options);
    talk.start();
    DialogueRequest request = talk.next();
    talk.session.chooseIndex(request.id, 0);
    request = talk.next(request.id);
    talk.session.answerValue(request.id, 0); // the voiced reply ends: answered
    request = talk.next(request.id);
    EXPECT_EQ(request.text, "more");
    talk.session.answerValue(request.id, 0);
    const DialogueRequest question = talk.next(request.id);
    ASSERT_TRUE(talk.session.repeatLines(question.id));
    request = talk.next(question.id);
    EXPECT_EQ(request.purpose, DialogueRequest::ReplyReplayed);
    EXPECT_EQ(request.text, "Yes");
    EXPECT_EQ(request.highlight, 0);
    talk.session.answerValue(request.id, 0);
    request = talk.next(request.id);
    EXPECT_EQ(request.purpose, DialogueRequest::Replayed);
    EXPECT_EQ(request.text, "more");
    EXPECT_TRUE(talk.session.interrupt(request.id)); // a skipped replay shows the question again
    request = talk.next(request.id);
    EXPECT_EQ(request.kind, DialogueRequest::Choice);
    talk.session.answerValue(request.id, -1);
    EXPECT_EQ(talk.result(), -1);
}

ConversationOptions withIdle(std::int32_t first, std::int32_t second) {
    ConversationOptions options;
    options.idles[0] = {"idle 1", first, second};
    options.idles[1] = {"idle 9", 0, 0}; // the puppet has no such line: never plays
    return options;
}

// Ticks a question until the request changes; the tick values used.
std::uint64_t tickUntilChanged(Conversation& talk, std::uint64_t id, std::uint64_t from) {
    // The bound keeps a question that never changes from hanging the test. The clock advances 16
    // for every tick value.
    for (std::uint64_t t = from; t < from + 1000; ++t) {
        talk.session.tick(t, static_cast<std::uint32_t>(t * 16));
        // The question closing counts as a change as well as an idle taking its place, so callers
        // must check which of the two happened.
        if (talk.session.currentRequest().id != id) return t;
    }
    ADD_FAILURE() << "the request did not change";
    return from;
}

TEST(DialogueConversation, AnIdleDuringAQuestionThenTheQuestionAgain) {
    Conversation talk("handler main()\n@12044(\"Yes\", 1)\nreturn @20028(-1)\nendhandler\n", withIdle(3, 3));
    talk.start();
    const DialogueRequest question = talk.next();
    // Tick 100 starts the count and tick 104 only completes the pause of 4, so the idle opens at
    // 105, the first tick beyond it.
    const std::uint64_t at = tickUntilChanged(talk, question.id, 100);
    EXPECT_EQ(at, 105u); // a pause of 3 + 0 + 1 ticks, counted from tick 100
    const DialogueRequest idle = talk.session.currentRequest();
    EXPECT_EQ(idle.kind, DialogueRequest::Line);
    EXPECT_EQ(idle.purpose, DialogueRequest::Idle);
    EXPECT_EQ(idle.text, "idle 1");
    EXPECT_EQ(idle.choices.size(), 1u);
    talk.session.tick(at + 1, 0); // lines are not ticked
    EXPECT_EQ(talk.session.currentRequest().id, idle.id);
    EXPECT_TRUE(talk.session.answerValue(idle.id, 0));
    // Read without waiting: the question must be open again by the time answerValue returns, since
    // the script never left it.
    const DialogueRequest again = talk.session.currentRequest();
    EXPECT_EQ(again.kind, DialogueRequest::Choice);
    EXPECT_NE(again.id, question.id);
    EXPECT_EQ(talk.session.statistics().idlesPlayed, 1u);
    talk.session.chooseIndex(again.id, 0);
    EXPECT_EQ(talk.result(), 1);
}

// An idle that plays to its end brings the question back, but interrupting one dismisses the
// question as well, and the script gets -1.
TEST(DialogueConversation, InterruptingAnIdleAnswersTheQuestionMinusOne) {
    Conversation talk("handler main()\n@12044(\"Yes\", 1)\nreturn @20028(-1)\nendhandler\n", withIdle(5, 1));
    talk.start();
    const DialogueRequest question = talk.next();
    tickUntilChanged(talk, question.id, 0);
    const DialogueRequest idle = talk.session.currentRequest();
    ASSERT_EQ(idle.purpose, DialogueRequest::Idle);
    EXPECT_TRUE(talk.session.interrupt(idle.id));
    EXPECT_EQ(talk.result(), -1);
}

TEST(DialogueConversation, ParameterEightKeepsIdlesStill) {
    // With these idle values the pause would be over after a few ticks, so an idle that was not
    // held back would show before the timeout of 30.
    Conversation talk("handler main()\n@16049(8, 1)\nreturn @20028(30)\nendhandler\n", withIdle(1, 1));
    talk.start();
    const DialogueRequest question = talk.next();
    tickUntilChanged(talk, question.id, 0);
    EXPECT_EQ(talk.result(), -2); // the timeout came, no idle
    EXPECT_EQ(talk.session.statistics().idlesPlayed, 0u);
}

TEST(DialogueConversation, ReplacingThePuppetWaitsForTheAnswer) {
    Conversation talk("handler main()\n@12044(\"Yes\", 1)\nreturn @20028(-1)\nendhandler\n"
                      "handler count()\nreturn @20107()\nendhandler\n");
    talk.start();
    const DialogueRequest question = talk.next();
    // Caught by hand because the message is checked along with the type. The refusal must come
    // before anything is replaced, as the question is still answered normally afterwards.
    try {
        talk.session.setPuppet({}, {}, {});
        ADD_FAILURE() << "replaced";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cannot replace a puppet with an unanswered dialogue request");
    }
    EXPECT_EQ(talk.session.currentRequest().id, question.id); // nothing changed
    talk.session.chooseIndex(question.id, 0);
    EXPECT_EQ(talk.result(), 1);
    talk.session.setPuppet({}, {}, {});
    talk.start("count");
    EXPECT_EQ(talk.result(), 0); // the new puppet starts with no replies
}

} // namespace
} // namespace vorn::dialoguetest
