// Value queries: points and angles, texts, questions to the application, open things, the
// open set and its camera, hit tests against the composed frame.

#include "game/host/checkers.hpp"
#include "game/host/host_commands.hpp"
#include "game/host/host_geometry.hpp"
#include "game/render/frame_hits.hpp"
#include "game/render/game_frame.hpp"
#include "tests/host/host_test_support.hpp"
#include "tests/support/fixture_set.hpp"
#include "tests/support/render_world.hpp"

#include <cmath>
#include <limits>
#include <map>

namespace vorn::testing {
namespace {

// These short makers keep the case tables readable. The type matters as much as the number: a
// boolean answer shows as "b:1" and an integer as "i:1", and several commands refuse B(true) where
// they take I(1).
ScriptValue I(std::int32_t number) { return makeInteger(number); }
ScriptValue S(const std::string& text) { return makeString(text); }
ScriptValue B(bool flag) { return makeBoolean(flag); }

// One call and its outcome as text. The outcome is either a value with its type in front, such as
// "i:5" or "s:bo", or the failure's message, mostly led by its code, so answers and refusals share
// one table.
struct QueryCase {
    std::uint16_t opcode;
    ScriptArguments args;
    std::string expected;
};

// Runs the cases in order against the same host, so whatever a command changes is seen by the ones
// after it. A mismatch doesn't stop the loop.
void expectCases(GameHost& host, const std::vector<QueryCase>& cases) {
    for (const QueryCase& c : cases) {
        // Spells out the call for the failure message, as in "20004(i:-1 i:-1 )", since the line
        // number alone wouldn't tell which row of a table failed.
        std::string described = decimalText(c.opcode) + "(";
        for (const ScriptValue& arg : c.args) described += shown(arg) + " ";
        EXPECT_EQ(runCommand(host, c.opcode, c.args), c.expected) << described << ")";
    }
}

// A host over a game with nothing but a boot script, which isn't run here. The host sits behind a
// pointer because it may be made only after the constructor's body has written the script into the
// game; as a plain member it would be built before that.
struct BareGame {
    FixtureGame game;
    std::unique_ptr<RecordedHost> host;
    explicit BareGame(const std::string& boot = "handler boot()\nendhandler\n") {
        game.boot(boot);
        host = std::make_unique<RecordedHost>(game);
    }
};

// A point packs x in the high 16 bits and y in the low 16, both signed: (3, -2) is 3 * 65536 +
// 65534 = 262142. Coordinates are cut to 16 bits, so an x of 70000 is stored as 4464. Angles count
// 256 steps to the circle from +x towards +y: (3, 4) lies at 53.13 degrees, or 37.8 steps, and
// gives 38. Two equal points have no direction and give 0.
TEST(HostPointQueries, PointsAnglesAndNumbers) {
    BareGame bare;
    // Command 20061 gives the x part and 20062 the y part of a length at an angle, rounded: 100 at
    // 32 steps is 70.7, so 71. The root in 20108 is cut off instead, so 15 gives 3, and it reads
    // its argument as unsigned: -1 stands for 4294967295 and gives 65535. For the widest distance
    // each side is 65535, and the two squares add up to 8589672450.
    expectCases(*bare.host->host, {
        {20004, {I(-1), I(-1)}, "i:-1"},
        {20004, {I(3), I(-2)}, "i:262142"},
        {20004, {I(70000), I(5)}, "i:" + decimalText(static_cast<std::int32_t>(70000u << 16 | 5u))},
        {20002, {I(-1)}, "i:-1"},
        {20003, {I(-1)}, "i:-1"},
        {20003, {I(65535)}, "i:-1"},
        {20002, {I(makePoint(-5, 7))}, "i:-5"},
        {20003, {I(makePoint(-5, 7))}, "i:7"},
        {20071, {I(makePoint(10, 10)), I(makePoint(11, 11))}, "i:32"},
        {20071, {I(0), I(makePoint(-1, 1))}, "i:96"},
        {20071, {I(0), I(makePoint(1, -1))}, "i:224"},
        {20071, {I(0), I(makePoint(3, 4))}, "i:38"},
        {20071, {I(0), I(makePoint(-7, 0))}, "i:128"},
        {20071, {I(makePoint(4, 4)), I(makePoint(4, 4))}, "i:0"},
        {20081, {I(makePoint(9, 9)), I(makePoint(9, 9))}, "i:0"},
        {20081, {I(0), I(makePoint(3, 4))}, "i:5"},
        // The widest pair: the squares overflow 32 bits and must still be exact.
        {20081, {I(makePoint(-32768, -32768)), I(makePoint(32767, 32767))}, "i:92680"},
        {20061, {I(64), I(100)}, "i:0"},
        {20062, {I(64), I(100)}, "i:100"},
        {20061, {I(32), I(100)}, "i:71"},
        {20062, {I(160), I(100)}, "i:-71"},
        {20061, {I(128), I(7)}, "i:-7"},
        {20108, {I(-1)}, "i:65535"},
        {20108, {I(16)}, "i:4"},
        {20108, {I(15)}, "i:3"},
        {20108, {I(std::numeric_limits<std::int32_t>::max())}, "i:46340"},
        {20108, {I(-2)}, "i:65535"},
        {20108, {B(true)}, "14 sqrt requires one integer"},
        {20108, {I(4), I(4)}, "14 sqrt requires one integer"},
        {20002, {S("x")}, "4 expected numeric host argument"},
    });
}

// A value whose rounded result doesn't fit 32 bits gives 0, not the nearest limit. The test comes
// after rounding: 2147483647.5 rounds up to 2147483648 and is refused, while 2147483647.0 still
// passes. NaN and infinity also give 0.
TEST(HostPointQueries, NearestIntegerRoundsHalvesAwayFromZeroAndRejectsTheUnrepresentable) {
    const std::vector<std::pair<double, std::int32_t>> cases{
        {2.5, 3}, {-2.5, -3}, {2.4999, 2}, {-0.5, -1}, {0.49, 0}, {2147483647.0, 2147483647},
        {2147483647.5, 0}, {-2147483648.0, -2147483648}, {-2147483648.6, 0}, {1e300, 0},
        {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(nearestInteger(value), expected) << value;
}

// Reading a number skips leading blanks, takes one sign and the digits right after it, and stops
// at the first other character, so "- 5" is 0. Here, unlike in nearestInteger, values too large
// are clamped to the 32-bit limits. Searching ignores case and counts from 1; a missing or empty
// pattern gives -1, so a script can't test the result against 0.
TEST(HostTextQueries, NumbersAndSearching) {
    BareGame bare;
    expectCases(*bare.host->host, {
        {20025, {S(" 42abc")}, "i:42"},
        {20025, {S("abc")}, "i:0"},
        {20025, {S("\t-17x")}, "i:-17"},
        {20025, {S("+5")}, "i:5"},
        {20025, {S("- 5")}, "i:0"},
        {20025, {S("99999999999")}, "i:2147483647"},
        {20025, {S("-99999999999")}, "i:-2147483648"},
        {20025, {S("12"), I(4)}, "i:12"},
        {20025, {I(12)}, "14 stringtonum requires text"},
        {20025, {}, "14 stringtonum requires text"},
        {20026, {I(-12)}, "s:-12"},
        {20026, {I(std::numeric_limits<std::int32_t>::min())}, "s:-2147483648"},
        {20055, {S("Hello"), S("LL")}, "i:3"},
        {20055, {S("Hello"), S("")}, "i:-1"},
        {20055, {S("Hello"), S("z")}, "i:-1"},
        {20055, {S("Hello"), S("h")}, "i:1"},
        {20055, {S("Hello")}, "14 substring requires two strings"},
        {20056, {S("Hello")}, "i:5"},
        {20056, {S("")}, "i:0"},
        {20056, {S("a"), S("b")}, "14 stringlength requires one string"},
    });
}

// Words count from 1, with 0 read as 1 when there is a separator, and separators match in either
// case. The shortened last word follows from its end: "one::two::three" loses two characters and
// gives "thr", and "ab" with ",,," has nothing left. With an empty separator the index picks a
// single character, and there 0 gives an empty text.
TEST(HostTextQueries, WordsOfAText) {
    BareGame bare;
    const std::string usage = "14 word operation requires text, separator, index and optional replacement";
    // Replacing has rules of its own. The last word is replaced whole, without the shortening seen
    // when it is read. An index past the words gives an empty text, not the text unchanged. With
    // an empty separator the replacement is inserted before the character at the index, so 4 on
    // "abc" appends and 5 is out of range. Command 20054 refuses a fourth argument, and 20057
    // requires it.
    expectCases(*bare.host->host, {
        {20054, {S("a,b,c"), S(","), I(2)}, "s:b"},
        {20054, {S("a,b,c"), S(","), I(1)}, "s:a"},
        {20054, {S("a,b,c"), S(","), I(0)}, "s:a"},
        // The last word ends one separator length before the end of the text.
        {20054, {S("a,b,c"), S(","), I(3)}, "s:"},
        {20054, {S("a,b,c,"), S(","), I(3)}, "s:c"},
        {20054, {S("one::two::three"), S("::"), I(3)}, "s:thr"},
        {20054, {S("a,b"), S(","), I(4)}, "s:"},
        {20054, {S("ab"), S(",,,"), I(1)}, "s:"},
        {20054, {S("AxBxC"), S("X"), I(2)}, "s:B"},
        {20054, {S("abc"), S(""), I(3)}, "s:c"},
        {20054, {S("abc"), S(""), I(4)}, "s:"},
        {20054, {S("abc"), S(""), I(0)}, "s:"},
        {20054, {S("a,b"), S(","), I(1), S("x")}, usage},
        {20054, {S("a,b"), S(","), B(true)}, usage},
        {20057, {S("a,b,c"), S(","), I(3), S("x")}, "s:a,b,x"},
        {20057, {S("a,b,c"), S(","), I(2), S("Long")}, "s:a,Long,c"},
        {20057, {S("a,b,c"), S(","), I(5), S("x")}, "s:"},
        {20057, {S("a,b,c"), S(","), I(4), S("x")}, "s:"},
        {20057, {S("abc"), S(""), I(4), S("d")}, "s:abcd"},
        {20057, {S("abc"), S(""), I(1), S("z")}, "s:zabc"},
        {20057, {S("abc"), S(""), I(5), S("z")}, "s:"},
        {20057, {S("abc"), S(""), I(0), S("z")}, "s:"},
        {20057, {S("abc"), S(""), I(1)}, usage},
    });
}

// A host whose application answers queries from a table and says yes to dialogs.
struct AnsweringHost {
    // The game comes first because the host is built from its folder, and members are destroyed in
    // reverse order, so the host goes before the game does.
    FixtureGame game;
    std::vector<GameHost::Media> media;
    // Keyed by the name of the request; a dialog's name is its text, so an entry under that text
    // would override the usual yes.
    std::map<std::string, ScriptValue> answers;
    std::unique_ptr<GameHost> host;
    AnsweringHost() {
        game.boot("handler boot()\nendhandler\n"
                  "handler ask()\nreturn @20005(1)\nendhandler\n"
                  "handler yes(text)\nreturn @20068(text)\nendhandler\n");
        // The consumer captures this, so the object has to stay where it was built; moving it
        // would leave the host calling into the old place.
        host = std::make_unique<GameHost>(game.folder(), [this](const GameHost::Media& request) {
            media.push_back(request);
            const auto answer = answers.find(request.name);
            // Requests that want no answer carry no reply to write to. A query missing from the
            // table leaves the reply untouched, which lets the tests see what the host does when
            // nobody answers.
            if (request.reply && answer != answers.end()) *request.reply = answer->second;
            if (request.reply && answer == answers.end() && request.kind == static_cast<std::int32_t>(MediaKind::MessageBox))
                *request.reply = makeBoolean(true);
        });
    }
};

// The first round runs with an empty table. Button, modifier and sound-done queries then fall back
// to a default and the pointer to the host's own coordinates, but a sound query has no default and
// fails.
TEST(HostApplicationQueries, RequestsAndTheirAnswers) {
    AnsweringHost app;
    GameHost& host = *app.host;
    host.pointerX = 12;
    host.pointerY = -3;
    expectCases(host, {
        {20005, {}, "b:0"},
        {20006, {}, "i:" + decimalText(makePoint(12, -3))},
        {20059, {}, "b:0"},
        {20058, {}, "b:0"},
        {20016, {}, "b:1"},
        {20077, {}, "media consumer did not answer sound query"},
        {20006, {I(1)}, "14 pointer query takes no arguments"},
        {20060, {I(1)}, "14 modifier query takes no arguments"},
        {20058, {I(1)}, "14 modifier query takes no arguments"},
        {20097, {S("x")}, "14 audio completion query takes no arguments"},
        {20068, {}, "14 dialog requires text"},
    });
    std::vector<std::string> asked;
    for (const auto& request : app.media) asked.push_back(request.name);
    // The names end with "sound", though five more calls follow it in the table: bad arguments are
    // refused before the application is asked.
    EXPECT_EQ(asked, (std::vector<std::string>{"button", "pointer", "modifier-shift", "sound-done", "sound"}));

    app.answers = {{"stilldown", B(true)}, {"sound", S("gull")}, {"theme-chunk", I(3)}, {"theme-bank", S("harbour")},
                   {"modifier-control", B(true)}};
    // Without this the five requests of the first round would shift the positions checked below.
    app.media.clear();
    expectCases(host, {
        {20007, {}, "b:1"},
        {20060, {}, "b:1"},
        {20077, {}, "s:gull"},
        {20079, {I(1)}, "i:3"},
        {20079, {I(2)}, "s:harbour"},
        {20079, {}, "s:harbour"},
        {20078, {}, "media consumer did not answer sound query"},
        {20068, {S("Leave the Quay?")}, "b:1"},
    });
    // Each of the eight cases makes exactly one request, so a case's position in the table is also
    // its request's. The fifth case, selector 2 of command 20079, is therefore media[4].
    ASSERT_EQ(app.media.size(), 8u);
    EXPECT_EQ(app.media[4].name, "theme-bank");
    EXPECT_EQ(app.media[7].kind, static_cast<std::int32_t>(MediaKind::MessageBox));
    EXPECT_EQ(app.media[7].name, "Leave the Quay?"); // raw, not folded
    EXPECT_EQ(app.media[7].flag, 1);

    // Through a script, failures carry the opcode.
    EXPECT_EQ(codedFailureOf([&] { host.call(host.bootContext, "ask", {}, "boot", "", true, true); }),
              "14 host opcode 20005: pointer query takes no arguments");
    // The text isn't in the table, so the yes comes from the message box default; a boolean keeps
    // its value in number.
    EXPECT_EQ(host.call(host.bootContext, "yes", {S("Sure?")}, "boot", "", true, true).value.number, 1);
}

// The two motions of ann show that the first one in the list answers for her destination. The
// timer query takes "all" as a plain name, not as a wildcard. A movie query answers false for a
// missing name, a number or no argument at all, where other queries would fail.
TEST(HostWorldQueries, WalksTimersBallsAndTheMovieAnswer) {
    BareGame bare;
    GameHost& host = *bare.host->host;
    host.motions.push_back({});
    host.motions.back().actor = "ann";
    host.motions.back().destination = "pier";
    host.motions.push_back({});
    host.motions.back().actor = "ann";
    host.motions.back().destination = "quay";
    host.setTimer("actor", "ann", "ring", 4);
    // Slots 3 and 9 are apart on purpose: command 20104 counts active balls, not slots, so 2 finds
    // the shell in slot 9. Index 0 answers like 1, and past the last active ball the answer is
    // "none".
    host.balls[3].active = true;
    host.balls[3].prop = "pebble";
    host.balls[9].active = true;
    host.balls[9].prop = "shell";
    host.balls[11].prop = "stale"; // a free slot keeps an old name
    // The answer to 20074 keeps the low 32 bits of the count, so 2^32 + 5 reads as 5.
    host.tickCount = (std::uint64_t{1} << 32) + 5;
    expectCases(host, {
        {20009, {S("ANN")}, "b:1"},
        {20009, {S("bob")}, "b:0"},
        {20099, {S("ann")}, "s:pier"},
        {20099, {S("bob")}, "s:none"},
        {20010, {S("Actor"), S("ann")}, "b:1"},
        {20010, {S("actor"), S("all")}, "b:0"},
        {20011, {S("pebble")}, "b:1"},
        {20011, {S("stale")}, "b:0"},
        {20101, {}, "i:2"},
        {20104, {I(0)}, "s:pebble"},
        {20104, {I(1)}, "s:pebble"},
        {20104, {I(2)}, "s:shell"},
        {20104, {I(3)}, "s:none"},
        {20074, {}, "i:5"},
        {20083, {I(1)}, "b:0"},
        {20083, {I(3)}, "14 actionframe selector must be 1 or 2"},
        {20067, {S("bootfile")}, "b:1"},
        {20067, {S("nowhere.mov")}, "b:0"},
        {20067, {I(7)}, "b:0"},
        {20067, {}, "b:0"},
    });
    // With no property set both selectors would compare against nothing and give false; now only
    // the selector equal to the stored number is true.
    host.properties[20083] = I(2);
    expectCases(host, {{20083, {I(1)}, "b:0"}, {20083, {I(2)}, "b:1"}});
}

// The expected move comes from checkersMove itself, so this checks how the plugin is called, not
// how well it plays. The plugin's name ignores case, and the board must be text.
TEST(HostWorldQueries, TheCheckersPlugin) {
    BareGame bare;
    GameHost& host = *bare.host->host;
    std::string board;
    // Builds 32 fields, each followed by a blank, with a 1 in the first and 0 in the rest.
    for (int i = 0; i < 32; ++i) board += i == 0 ? "1 " : "0 ";
    const std::string usage = "14 unsupported native plugin or invalid checkmove arguments";
    expectCases(host, {
        {20098, {S("CheckMove"), S(board), I(1), I(0)}, "s:" + checkersMove(board, 1, 0)},
        {20098, {S("othermove"), S(board), I(1), I(0)}, usage},
        {20098, {S("checkmove"), S(board), I(1)}, usage},
        {20098, {S("checkmove"), I(1), I(1), I(0)}, usage},
        {20098, {I(1), S(board), I(1), I(0)}, "4 expected string host argument"},
        {20098, {}, usage},
    });
}

// Lists run in the order of opening and count from 1: crew gives ann and bo, then gulls gives gull
// as the third actor. An index of 0 or one past the end fails.
TEST(HostOpenQueries, FiguresEntitiesAndFlats) {
    FixtureGame game;
    game.boot("handler boot()\n@opencastfile(\"crew.cst\")\n@openshopfile(\"goods.shp\")\nendhandler\n");
    game.cast("crew.cst", "Ferry Crew", "", {{"Ann", ""}, {"Bo", ""}});
    game.shop("goods.shp", "Goods", "", {{"Key", ""}});
    game.cast("gulls.cst", "Gulls", "", {{"Gull", ""}});
    game.stage("town.stg", "Town", "", {{"Tavern", ""}, {"Lamp", "", {fixtureButton("Door", "")}}});
    game.stage("empty.stg", "Empty", "", {});
    RecordedHost recorded(game);
    GameHost& host = *recorded.host;
    // The boot handler opens crew and goods, so it has to run before gulls is added for the order
    // to hold.
    host.boot();
    host.openEntity("gulls.cst", ContextKind::cast, false);
    // No stage is open yet. Its counts and names answer 0 or "none", but turning a flat into an
    // index fails with code 11.
    expectCases(host, {
        {20012, {}, "i:3"},
        {20013, {I(2)}, "s:bo"},
        {20010, {}, "4 expected string host argument"},
        {20013, {I(4)}, "10 entity index out of range"},
        {20013, {I(0)}, "10 entity index out of range"},
        {20031, {}, "i:1"},
        {20032, {I(1)}, "s:key"},
        {20029, {}, "i:2"},
        {20030, {I(1)}, "s:crew"},
        {20030, {I(2)}, "s:gulls"},
        {20030, {I(3)}, "10 resource index out of range"},
        {20033, {}, "i:1"},
        {20034, {I(1)}, "s:goods"},
        {20035, {}, "i:0"},
        {20036, {I(1)}, "10 flat index out of range"},
        {20037, {S("tavern")}, "11 flattoindex requires an open stage"},
        {20048, {}, "s:none"},
        {20049, {}, "s:none"},
        {20053, {}, "s:none"},
        {20046, {}, "45 no puppet open"},
        {20047, {I(1)}, "45 no puppet open"},
        {20014, {S("harbour")}, "10 sound bank is not open: harbour"},
    });
    // The value register tells whose figure it was.
    EXPECT_EQ(runCommand(host, 20013, {I(3)}), "s:gull");
    EXPECT_EQ(shown(host.valueRegister), "s:gulls");
    EXPECT_EQ(runCommand(host, 20032, {I(1)}), "s:key");
    EXPECT_EQ(shown(host.valueRegister), "s:goods");
    // A clone's owner is its source's cast: once that closes the clone's entity is gone.
    host.actorNames.push_back("stray");
    host.actorStates["stray"] = FigureState("wreck", "stray");
    // Set to a known value, so the check after the failed query can tell that the register wasn't
    // touched.
    host.valueRegister = I(0);
    EXPECT_EQ(runCommand(host, 20013, {I(4)}), "10 entity resource is not open");
    EXPECT_EQ(shown(host.valueRegister), "i:0");

    host.openEntity("town.stg", ContextKind::stage, false);
    // A flat's index counts from 1, which leaves 0 free for an unknown name. The door's edges are
    // half open: (9, 9) is inside and (10, 9) is not. An unknown flat and an unknown button fail
    // with different messages.
    expectCases(host, {
        {20035, {}, "i:2"},
        {20036, {I(2)}, "s:lamp"},
        {20036, {I(3)}, "10 flat index out of range"},
        {20037, {S("LAMP")}, "i:2"},
        {20037, {S("cellar")}, "i:0"},
        {20038, {}, "s:" + host.currentFlat},
        {20048, {}, "s:town"},
        {20043, {S("Lamp"), S("door"), I(makePoint(9, 9))}, "b:1"},
        {20043, {S("Lamp"), S("door"), I(makePoint(10, 9))}, "b:0"},
        {20043, {S("Lamp"), S("door"), I(makePoint(0, -1))}, "b:0"},
        {20043, {S("Lamp"), S("window"), I(0)}, "10 unknown button in pointinbutton"},
        {20043, {S("cellar"), S("door"), I(0)}, "10 unknown flat in pointinbutton"},
        {20043, {S("Lamp"), S("door")}, "14 pointinbutton requires flat, button and point"},
    });
    // The stage has to go first, because a second one can't be opened beside it.
    host.closeStage();
    EXPECT_EQ(runCommand(host, 20043, {S("Lamp"), S("door"), I(0)}), "11 pointinbutton requires an open stage");
    host.openEntity("empty.stg", ContextKind::stage, false);
    EXPECT_EQ(runCommand(host, 20037, {}), "i:0"); // no flats: the argument is never read
}

// The harbour set of the navigation tests: scenes West, Middle, East in row 0.
struct HarbourHost {
    FixtureGame game;
    std::unique_ptr<RecordedHost> recorded;
    // Writes the set file and boots the host, but leaves the set closed, so a test can first query
    // without one. The set-back is the distance from the cell's centre to the camera's eye.
    explicit HarbourHost(std::int32_t setBack = 100) {
        FixtureSetLayout layout;
        layout.scenes = {{"West", ""}, {"Middle", ""}, {"East", ""}};
        layout.stars = {fixtureStar("Quay", 60, 80, 5), fixtureStar("Pier", 600, -128, 10)};
        layout.cameraSetBack = setBack;
        game.boot("handler boot()\nendhandler\n");
        game.file("DATA/harbour.set", writeFixtureSet(layout));
        recorded = std::make_unique<RecordedHost>(game);
        host().boot();
    }
    GameHost& host() { return *recorded->host; }
};

TEST(HostSetQueries, ScenesStarsAndTheCamera) {
    HarbourHost harbour(100);
    GameHost& host = harbour.host();
    // Without a set the failures differ by command: code 40 for scene queries, 10 for the others.
    // A wrong argument count in 20021 is reported first, even though no set is open.
    expectCases(host, {
        {20019, {}, "40 scene query requires an open set"},
        {20020, {I(1)}, "40 scene query requires an open set"},
        {20021, {I(0), I(0)}, "40 scene query requires an open set"},
        {20021, {I(0)}, "14 rowcoltoscene requires integer row and column"},
        {20022, {S("west")}, "40 scene query requires an open set"},
        {20023, {S("west")}, "10 scene not found"},
        {20096, {S("west"), I(1)}, "10 scene coordinate recipient missing"},
        {20063, {I(1)}, "10 camera queried without set"},
    });
    host.openSetNamed("harbour.set");
    // Scene indexes count from 1, rows and columns from 0. Cells are 256 units wide, so Middle, in
    // column 1, has its centre at 256 + 128 = 384. Selectors 1, 2 and 3 pick x, y and the third
    // value, and 4 gives x and y packed as a point. A text like "1,2,3" serves as coordinates in
    // place of a star's name.
    expectCases(host, {
        {20019, {}, "i:3"},
        {20020, {I(2)}, "s:middle"},
        {20020, {I(4)}, "10 scene index out of range"},
        {20021, {I(0), I(2)}, "s:east"},
        {20021, {I(65536), I(65538)}, "s:east"}, // the low 16 bits
        {20021, {I(1), I(0)}, "s:none"},
        {20022, {S("EAST")}, "i:0"},
        {20022, {S("north")}, "10 scene query recipient is missing"},
        {20100, {S("east")}, "b:0"},
        {20023, {S("east")}, "i:0"},
        {20024, {S("east")}, "i:2"},
        {20096, {S("middle"), I(1)}, "i:384"},
        {20096, {S("middle"), I(2)}, "i:128"},
        {20096, {S("middle"), I(4)}, "i:" + decimalText(makePoint(384, 128))},
        {20096, {S("middle"), I(3)}, "i:0"},
        {20073, {S("pier"), I(1)}, "i:600"},
        {20073, {S("pier"), I(3)}, "i:10"},
        {20073, {S("pier"), I(4)}, "i:" + decimalText(makePoint(600, -128))},
        {20073, {S("1,2,3"), I(2)}, "i:2"},
        {20073, {S("pier"), I(5)}, "10 invalid coordinate selector"},
        {20073, {S("reef"), I(1)}, "10 unknown named star: reef"},
        // Facing east from the cell (0, 0): the eye stands 100 units west of its centre.
        {20063, {I(1)}, "i:28"},
        {20063, {I(2)}, "i:128"},
        {20064, {I(1)}, "i:128"},
        {20064, {I(4)}, "i:" + decimalText(makePoint(128, 128))},
        {20064, {I(3)}, "i:0"},
        {20063, {I(5)}, "10 invalid camera coordinate selector"},
        {20063, {I(0)}, "10 invalid camera coordinate selector"},
    });
    // Facing north (angle 192) the set-back points along −y.
    host.standpoint = {2, 0, facingNorth};
    // Column 2 has its centre at 2 * 256 + 128 = 640. The eye stands 100 units behind it, at y
    // 228, and the target stays on the centre, at 128.
    expectCases(host, {{20063, {I(4)}, "i:" + decimalText(makePoint(640, 228))},
                       {20064, {I(2)}, "i:128"}});
    // A player motion's camera: the eye is the override's point, the target ahead of it.
    host.cameraOverride = CameraOverride{1000, 50, 32};
    // The standpoint is still the one in column 2, but neither answer uses it any more: the
    // override replaces both the eye and the target.
    expectCases(host, {{20063, {I(1)}, "i:1000"},
                       {20063, {I(2)}, "i:50"},
                       {20064, {I(1)}, "i:" + decimalText(1000 + polarX(32, 100))},
                       {20064, {I(2)}, "i:" + decimalText(50 + polarY(32, 100))}});
}

// Two questions are kept apart here: whether a named figure has a pixel at a point, whatever is
// drawn over it, and what lies on top there. The pixels are searched for in the composed frame, so
// the test doesn't depend on the exact shape of the figures.
TEST(HostHitQueries, HitTestsAgainstTheComposedFrame) {
    RenderWorld world;
    GameHost& host = world.host();
    installPropCover(host);
    world.openSet();
    world.openStage();
    // The stage's own extent of its flat area, which the world's stage leaves at 0.
    host.openStage->firstStageValue = 512;
    host.openStage->secondStageValue = 384;
    world.stand("ann", 310, 0);
    world.stand("bob", 200, 0); // nearer on the same line: drawn over ann

    const GameFrame frame = composeGameFrame(host, nullptr, RestorationSettings{});
    const FrameRegion* annRegion = nullptr;
    for (const FrameRegion& region : frame.regions)
        if (region.name == "ann") annRegion = &region;
    // Points into the frame's own list, so it holds only as long as the frame does; the loops
    // below need it.
    ASSERT_NE(annRegion, nullptr);
    // A solid pixel of ann that bob covers, and one that only ann has.
    std::int32_t coveredX = -1, coveredY = -1, openX = -1, openY = -1;
    for (std::int32_t y = annRegion->top; y < annRegion->bottom; ++y)
        for (std::int32_t x = annRegion->left; x < annRegion->right; ++x) {
            // The loops walk the bounding box, which also holds pixels that aren't part of the
            // figure.
            if (!regionContains(*annRegion, x, y)) continue;
            // Never null here: ann herself covers this pixel, so at least one region is found.
            const FrameRegion* top = regionAt(frame, x, y);
            ASSERT_NE(top, nullptr);
            // The first match is kept; the -1 that marks "not found yet" stops later pixels from
            // replacing it.
            if (top->name == "bob" && coveredX < 0) coveredX = x, coveredY = y;
            if (top->name == "ann" && openX < 0) openX = x, openY = y;
        }
    // Both pixels must exist, or the cases below would ask about a point at -1 and prove nothing.
    ASSERT_GE(coveredX, 0);
    ASSERT_GE(openX, 0);

    // At the covered pixel 20039 still says yes for ann, while 20070 names bob, who is drawn over
    // her.
    expectCases(host, {
        {20039, {S("ANN"), I(makePoint(coveredX, coveredY))}, "b:1"},
        {20039, {S("ann"), I(makePoint(openX, openY))}, "b:1"},
        {20039, {S("ann"), I(makePoint(5, 5))}, "b:0"},
        {20040, {S("crate"), I(makePoint(openX, openY))}, "b:0"},
        {20039, {S("ann"), S("here")}, "14 pointinactor/pointinprop requires a name and integer point"},
        {20039, {S("nobody"), I(0)}, "10 unknown actor: nobody"},
        {20070, {I(makePoint(coveredX, coveredY))}, "s:bob"},
    });
    // The hit test returns the name and leaves the kind of thing in the value register, which has
    // to be read before another query replaces it.
    EXPECT_EQ(shown(host.valueRegister), "s:actor");
    EXPECT_EQ(runCommand(host, 20070, {I(makePoint(openX, openY))}), "s:ann");
    // Over the empty set view: the scene at the player's cell.
    EXPECT_EQ(runCommand(host, 20070, {I(makePoint(5, 5))}), "s:quay");
    EXPECT_EQ(shown(host.valueRegister), "s:scene");
    // Below the set view on the stage: the current flat.
    EXPECT_EQ(runCommand(host, 20070, {I(makePoint(5, 300))}), "s:panel");
    EXPECT_EQ(shown(host.valueRegister), "s:flat");
    // The button lies on the flat, so it is found before the panel behind it.
    EXPECT_EQ(runCommand(host, 20070, {I(makePoint(45, 330))}), "s:look");
    EXPECT_EQ(shown(host.valueRegister), "s:button");
    EXPECT_EQ(runCommand(host, 20070, {B(true)}), "14 hittest requires one integer point");

    // Outside every area.
    host.properties[16008] = B(false);
    EXPECT_EQ(runCommand(host, 20070, {I(makePoint(5, 300))}), "s:");
    EXPECT_EQ(shown(host.valueRegister), "s:none");
    EXPECT_EQ(runCommand(host, 20042, {I(makePoint(5, 300))}), "b:0");
    // Put back, because the area checks that follow need the stage's area again.
    host.properties[16008] = B(true);
    // Both areas start at 0 and leave out their far edges: the set view covers 512 by 264 and the
    // stage 512 by 384, the extent given to it above.
    expectCases(host, {
        {20041, {I(makePoint(511, 263))}, "b:1"},
        {20041, {I(makePoint(512, 0))}, "b:0"},
        {20041, {I(makePoint(0, 264))}, "b:0"},
        {20041, {I(makePoint(-1, 0))}, "b:0"},
        {20042, {I(makePoint(511, 383))}, "b:1"},
        {20042, {I(makePoint(0, 384))}, "b:0"},
    });
    // The set view has a switch of its own: the point is well inside its area, yet the answer is
    // now false.
    host.properties[16007] = B(false);
    EXPECT_EQ(runCommand(host, 20041, {I(makePoint(5, 5))}), "b:0");
}

} // namespace
} // namespace vorn::testing
