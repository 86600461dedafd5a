// The headless runner's trace lines, steps and exit codes.

#include "tests/support/fixture_game.hpp"
#include "tests/support/fixture_set.hpp"
#include "tools/runner/headless_runner.hpp"
#include "tools/runner/media_trace.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace vorn::testing {
namespace {

// Both boxes come from the same handler, so their replies differ only through the answer step
// between the two calls. The second call also writes the context name in capitals, which must
// still find boot.
TEST(HeadlessRunner, TracesMediaAndAnswersMessageBoxes) {
    FixtureGame game;
    game.boot("handler boot()\n@delay(2)\nendhandler\n"
              "handler ask(text)\n@12079(text)\nreturn \"asked\"\nendhandler\n");
    std::ostringstream out;
    // The note and the blank line are skipped. The argument is A, a backslash and b: steps take
    // the backslash literally, and the trace prints it as \x5c.
    const int code = runHeadless(game.folder(),
                                 "# a note\n\ncall boot ask s:A\\b\nanswer messagebox b:1\ncall BOOT ask s:again\n", out);
    EXPECT_EQ(code, 0);
    const std::string tail = " amount=0 flag=0 bank= index=0 level=255 loop=0 effect=24014 priority=0 force=0";
    // The first box gets b:0 because no answer has been set yet, the second b:1. The result has
    // kind=1, a string, so its content is in text and number stays 0.
    EXPECT_EQ(out.str(),
              "media kind=5 path= name=delay amount=2 flag=0 bank= index=0 level=255 loop=0 effect=24014 priority=0 "
              "force=0\n"
              "media kind=17 path= name=A\\x5cb" + tail + " reply=b:0\n"
              "result kind=1 number=0 text=asked handled=1 passed=0 returned=1\n"
              "media kind=17 path= name=again" + tail + " reply=b:1\n"
              "result kind=1 number=0 text=asked handled=1 passed=0 returned=1\n");
}

// A failing call returns code 1 and ends the run, so the second call, which would succeed, must
// not print a result.
TEST(HeadlessRunner, FailuresEndTheRunWithTheirCode) {
    FixtureGame game;
    game.boot("handler boot()\nendhandler\nhandler bad()\nreturn 1 + \"x\"\nendhandler\n");
    std::ostringstream out;
    EXPECT_EQ(runHeadless(game.folder(), "call boot bad\ncall boot boot\n", out), 1);
    // Boot prints nothing here, so the error has to be the very first text in the output.
    EXPECT_EQ(out.str().rfind("error: code=", 0), 0u) << out.str();
    EXPECT_EQ(out.str().find("result"), std::string::npos);

    // The runner itself reports an unknown context, so this message has no code= part, unlike a
    // script failure.
    std::ostringstream missing;
    EXPECT_EQ(runHeadless(game.folder(), "call nobody x\n", missing), 1);
    EXPECT_EQ(missing.str(), "error: no open context named nobody\n");

    // The folder holds a file but no boot file, so the run fails even with no steps to carry out.
    FixtureGame empty;
    empty.file("DATA/x", {0});
    std::ostringstream noBoot;
    EXPECT_EQ(runHeadless(empty.folder(), "", noBoot), 1);
    EXPECT_EQ(noBoot.str(), "error: missing game resource: bootfile\n");
}

// Boot's delay would print a media line, so empty output proves that the steps were parsed before
// boot ran. Such mistakes throw, whereas failures during a run return 1.
TEST(HeadlessRunner, MalformedStepsAreUsageErrorsBeforeAnythingRuns) {
    FixtureGame game;
    game.boot("handler boot()\n@delay(1)\nendhandler\n");
    for (const char* steps : {"call boot\n", "answer x\n", "call boot x i:12x\n", "dance\n", "tick x\n", "tick 1 2\n",
                              "tick -1\n", "mousedown 1\n", "mousedown 1 y\n", "key\n", "key esc\n", "menu\n",
                              "idle now\n", "move\n", "move a b\n", "figures all\n"}) {
        std::ostringstream out;
        EXPECT_THROW(runHeadless(game.folder(), steps, out), RunnerUsageError) << steps;
        EXPECT_EQ(out.str(), "") << steps;
    }
}

// Drives keys, mouse, idle, moves and ticks through one run, then repeats it and expects the same
// trace to the byte.
TEST(HeadlessRunner, WorldStepsDriveTheHostTheSameWayEveryTime) {
    FixtureGame game;
    game.boot("handler boot()\n@opencastfile(\"crew.cst\")\n@opensetfile(\"yard.set\")\n"
              "@settimer(\"actor\", \"ann\", \"ring\", 2)\nendhandler\n"
              "handler keydown(k)\n@12079(k)\nendhandler\n"
              "handler mousedown(p)\n@delay(p)\nendhandler\nhandler idle()\n@delay(7)\nendhandler\n");
    game.cast("crew.cst", "Crew", "", {{"Ann", "handler ring()\n@walktostar(\"ann\", \"0,3,4\")\nendhandler\n"}});
    FixtureSetLayout layout;
    layout.scenes = {{"West", ""}, {"East", ""}};
    game.file("DATA/yard.set", writeFixtureSet(layout));
    const std::string steps = "key 77\nkey 27\nkey 186\nmousedown 2 3\nidle\nmove right\ntick 2\nfigures\ntick\n"
                              "move east\nmove nowhere\n";
    std::ostringstream first;
    // The last step names a scene that doesn't exist, so the run is meant to end with code 1.
    EXPECT_EQ(runHeadless(game.folder(), steps, first), 1);
    const std::string trace = first.str();
    // The added newline makes the match reach the end of a printed line, so extra fields after the
    // expected ones would fail.
    const auto has = [&](const std::string& line) { return trace.find(line + "\n") != std::string::npos; };
    EXPECT_TRUE(has("media kind=17 path= name=M amount=0 flag=0 bank= index=0 level=255 loop=0 effect=24014 "
                    "priority=0 force=0 reply=b:0"));
    // The mouse position reaches the handler as one number, with x in the upper 16 bits: 2 * 65536
    // + 3 = 131075.
    EXPECT_TRUE(has("media kind=5 path= name=delay amount=131075 flag=0 bank= index=0 level=255 loop=0 "
                    "effect=24014 priority=0 force=0"));
    // The timer set by boot is still waiting here. Once it fires, timers drops to 0 and Ann's walk
    // shows as motions=1. The turn to the right takes the clock from 0 to 5, and tick 2 takes it
    // to 7.
    EXPECT_TRUE(has("world tick=0 set=yard.set standpoint=0,0,3 scene=west flat=none motions=0 timers=1 balls=0"));
    // The timer is due at tick 2, in the middle of the turn's pictures; Ann turns a step a tick.
    EXPECT_TRUE(has("world tick=5 set=yard.set standpoint=0,0,2 scene=west flat=none motions=1 timers=0 balls=0"));
    EXPECT_TRUE(has("world tick=7 set=yard.set standpoint=0,0,2 scene=west flat=none motions=1 timers=0 balls=0"));
    // She is still at the origin because she turns before she walks.
    EXPECT_TRUE(has("figure kind=actor name=ann x=0 y=0 z=0 facing=5 location=walktostar placed=1"));
    EXPECT_TRUE(has("world tick=8 set=yard.set standpoint=1,0,2 scene=east flat=none motions=1 timers=0 balls=0"));
    EXPECT_EQ(trace.substr(trace.rfind("error")), "error: code=10 unknown scene: nowhere\n");
    // The total also catches extra or lost lines that the checks above don't look for.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), 22) << trace;

    std::ostringstream again;
    runHeadless(game.folder(), steps, again);
    EXPECT_EQ(again.str(), trace);
}

// Space and backslash are printable but escaped as well. The tilde, 0x7e, is the last character
// kept, and 0x7f the first above it to be escaped.
TEST(HeadlessRunner, TraceTextEscapesEveryByteOutsidePrintableAscii) {
    EXPECT_EQ(escapeTraceText(std::string("a b\\\x7f\x80\xe9\t~!", 10)), "a\\x20b\\x5c\\x7f\\x80\\xe9\\x09~!");
    EXPECT_EQ(traceValue(makeString("x y")), "s:x\\x20y");
    EXPECT_EQ(traceValue(makeInteger(-4)), "i:-4");
    EXPECT_EQ(traceValue(makeBoolean(true)), "b:1");
    MediaRequest movie = mediaRequest(MediaKind::Movie);
    // The u8 literal is read as UTF-8 on every platform, so the accented letter must come out as
    // its two bytes, c3 and a9.
    movie.path = std::filesystem::path(u8"/games/Spiel \u00e9/intro.mov");
    EXPECT_EQ(mediaTraceLine(movie), "media kind=0 path=/games/Spiel\\x20\\xc3\\xa9/intro.mov name= amount=0 flag=0 bank= "
                                     "index=0 level=255 loop=0 effect=24014 priority=0 force=0 reply=none");
}

} // namespace
} // namespace vorn::testing
