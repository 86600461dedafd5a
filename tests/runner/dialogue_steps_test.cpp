// The runner as the main thread of a conversation: requests printed, the player's steps.

#include "tests/support/fixture_game.hpp"
#include "tools/authoring/puppet_writer.hpp"
#include "tools/runner/headless_runner.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace vorn::testing {
namespace {

// GoogleTest builds a fresh fixture for each test, so each has its own game folder. Within one
// test, run() can be called repeatedly on that folder, and each call boots the game again.
class RunnerDialogueTest : public ::testing::Test {
protected:
    RunnerDialogueTest() {
        authoring::PuppetDesign puppet;
        puppet.name = "Keeper";
        puppet.lines = {{"greet", "Good evening", {}, {}, 0}, {"idle 1", "(hums)", {}, {}, 0}};
        // This idle must not start within the 2 ticks that one test passes to talk as its time
        // limit, or the idle would come before the -2 result.
        puppet.idles[0] = {3, 3};
        game.file("DATA/keeper.pup", authoring::writePuppet(puppet));
        // Boot opens the puppet, so the other handlers can speak its lines. talk asks for a line,
        // a caption and a two-reply choice, and hands t on as the choice's time limit. full adds
        // six replies, more than a choice can hold.
        game.boot("handler boot()\n@openpuppet(\"keeper.pup\")\nendhandler\n"
                  "handler talk(t)\n@12043(\"greet\")\n@12043(\"the lamp\")\n@12041()\n@12044(\"Yes please\", 4)\n"
                  "@12044(\"No\", 5)\nreturn @20028(t)\nendhandler\n"
                  "handler greet()\n@12043(\"greet\")\nreturn 1\nendhandler\n"
                  "handler full()\nlocal i\nfor i = 1 to 6\n@12044(\"r\", i)\nendfor\nreturn 0\nendhandler\n"
                  "handler still()\n@16049(8, 1)\nreturn 0\nendhandler\n");
    }

    // A wrong exit code is reported together with the whole trace, but the text is still returned,
    // so the caller's own comparison runs as well.
    std::string run(const std::string& steps, int expectedCode = 0) {
        std::ostringstream out;
        EXPECT_EQ(runHeadless(game.folder(), steps, out), expectedCode) << out.str();
        return out.str();
    }

    FixtureGame game;
};

// Opening the puppet in boot prints this, so it comes before the first dialogue request.
const std::string refresh = "media kind=6 path= name=puppet amount=0 flag=0 bank= index=0 level=255 loop=0 "
                            "effect=24014 priority=0 force=0\n";

// Each step ends one request: finish the spoken line, timeout the caption, choose the question.
// choose takes the index of a reply, while the result carries its value, so index 0 gives
// number=4.
TEST_F(RunnerDialogueTest, PrintsEachRequestAndTakesThePlayersSteps) {
    EXPECT_EQ(run("call boot talk i:-1\nfinish\ntimeout\nchoose 0\n"),
              refresh +
                  "dialogue request=1 kind=line purpose=0 text=greet highlight=-1 timeout=-1 duration=0 replies=0\n"
                  // No line of that name: a caption of (8 / 2 × 50 + 3000) / 3 ms.
                  "dialogue request=2 kind=caption purpose=0 text=the\\x20lamp highlight=-1 timeout=-1 duration=1066 "
                  "replies=0\n"
                  "dialogue request=3 kind=choice purpose=0 text= highlight=-1 timeout=-1 duration=0 replies=2\n"
                  "dialogue reply index=0 value=4 text=Yes\\x20please\n"
                  "dialogue reply index=1 value=5 text=No\n"
                  "result kind=0 number=4 text= handled=1 passed=0 returned=1\n");
}

// Covers three talk calls in one run, so request numbers and the skip state carry over from one
// call to the next. The exit code is 1 because the final timeout finds a question with no time
// limit and no idle to start.
TEST_F(RunnerDialogueTest, TimeoutsIdlesAndInterruptions) {
    const std::string out = run("call boot talk i:-1\ninterrupt\ntimeout\ntimeout\nfinish\ntimeout\ninterrupt\n"
                                "call boot talk i:2\ntimeout\ntimeout\n"
                                "call boot still\ncall boot talk i:-1\nfinish\ntimeout\ntimeout\n",
                                1);
    // These are beginnings of lines, so fields that don't matter to a case can be left out.
    const char* const expected[] = {
        "dialogue request=1 kind=line purpose=0 text=greet",
        "dialogue request=2 kind=caption", // captions show even while the skipped speech passes
        "dialogue request=3 kind=choice",
        "dialogue request=4 kind=line purpose=1 text=idle\\x201 highlight=-1 timeout=-1 duration=0 replies=2",
        "dialogue request=5 kind=choice", // the question again, under a new number
        "dialogue request=6 kind=line purpose=1",
        "result kind=0 number=-1 ", // the interrupted idle answered the question
        "dialogue request=8 kind=caption", // that skip lasts until the next question: no greeting
        "dialogue request=9 kind=choice purpose=0 text= highlight=-1 timeout=2",
        "result kind=0 number=-2 ", // the timeout came before the idle's pause of 4 ticks
        "result kind=0 number=0 ",  // `still`: idles keep still from now on
        "dialogue request=10 kind=line",
        "dialogue request=11 kind=caption",
        "dialogue request=12 kind=choice purpose=0 text= highlight=-1 timeout=-1",
        "error: dialogue request does not end by time",
    };
    // Keeps requests, results and errors in printed order and drops media lines and the reply
    // lists.
    std::istringstream lines(out);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);)
        if ((line.rfind("dialogue ", 0) == 0 && line.rfind("dialogue reply", 0) != 0) || line.rfind("result", 0) == 0 ||
            line.rfind("error", 0) == 0)
            printed.push_back(line);
    // Must stop the test on a mismatch, because the loop below uses the printed count to index
    // expected.
    ASSERT_EQ(printed.size(), std::size(expected)) << out;
    for (std::size_t i = 0; i < printed.size(); ++i)
        EXPECT_EQ(printed[i].rfind(expected[i], 0), 0u) << printed[i] << "\nexpected " << expected[i];
}

// Each case is a run of its own that must fail with code 1, and only its last line is compared,
// since media and request lines may come before the error.
TEST_F(RunnerDialogueTest, StepsOutOfTurnFail) {
    struct Case {
        const char* steps;
        const char* lastLine;
    };
    // In the repeat case the finish after it is accepted, so the failure comes from choose 7: the
    // question has only the replies 0 and 1.
    const Case cases[] = {
        {"finish\n", "error: no dialogue request open"},
        {"call boot greet\nchoose 0\n", "error: dialogue step rejected: choose"},
        {"call boot greet\nreply 3\n", "error: dialogue step rejected: reply"},
        {"call boot greet\ntimeout\n", "error: dialogue request does not end by time"},
        {"call boot talk i:-1\nfinish\ntimeout\nrepeat\nfinish\nchoose 7\n", "error: dialogue step rejected: choose"},
        {"call boot greet\ncall boot greet\n", "error: a dialogue request is open: call"},
        {"call boot full\n", "error: code=46 host opcode 12044: dialogue choice capacity exceeded"},
    };
    for (const Case& c : cases) {
        const std::string out = run(c.steps, 1);
        // The search starts one character before the closing newline, so it finds the end of the
        // line before the last. With a single line there is none, and the text is taken from 0.
        const std::size_t last = out.rfind('\n', out.size() - 2);
        EXPECT_EQ(out.substr(last == std::string::npos ? 0 : last + 1), std::string(c.lastLine) + "\n") << c.steps;
    }
    // A run may end while a script waits: it is stopped and the run succeeds.
    const std::string out = run("call boot greet\n");
    EXPECT_NE(out.find("dialogue stopped request=1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("result"), std::string::npos);
}

// Boot would print the refresh line, so empty output shows that the steps are checked before the
// game starts.
TEST_F(RunnerDialogueTest, MalformedDialogueStepsAreUsageErrors) {
    for (const char* steps : {"choose\n", "choose x\n", "reply 1 2\n", "finish now\n", "timeout 3\n"}) {
        std::ostringstream out;
        EXPECT_THROW(runHeadless(game.folder(), steps, out), RunnerUsageError) << steps;
        EXPECT_EQ(out.str(), "") << steps;
    }
}

} // namespace
} // namespace vorn::testing
