// Property commands: figure fields through scripts, positions and locations, hit boxes,
// distances against the composed frame, host properties, registers, sound levels, pausing.

#include "game/host/host_geometry.hpp"
#include "game/render/frame_hits.hpp"
#include "tests/host/host_test_support.hpp"
#include "tests/support/fixture_set.hpp"
#include "tests/support/render_world.hpp"
#include "tools/authoring/sound_bank_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

namespace vorn::testing {
namespace {

// Short builders for the three kinds of script value used below. The answers are compared as text
// with a matching prefix: i: for an integer, s: for a string and b: for a boolean.
ScriptValue I(std::int32_t number) { return makeInteger(number); }
ScriptValue S(const std::string& text) { return makeString(text); }
ScriptValue B(bool flag) { return makeBoolean(flag); }

// Boot handlers that pass their arguments to one command each and return its value.
const std::string figureScript = R"(handler boot()
@opencastfile("crew.cst")
@openshopfile("goods.shp")
endhandler
handler xyz2(n, s)
return @16003(n, s)
endhandler
handler xyz4(n, x, y, z)
return @16003(n, x, y, z)
endhandler
handler xyz3(n, x, y)
return @16003(n, x, y)
endhandler
handler xy1(n)
return @16004(n)
endhandler
handler xy2(n, s)
return @16004(n, s)
endhandler
handler xy3(n, x, y)
return @16004(n, x, y)
endhandler
handler propxy3(n, x, y)
return @16018(n, x, y)
endhandler
handler pose(n, p)
return @actorpose(n, p)
endhandler
handler hitbox2(n, s)
return @actorhitbox(n, s)
endhandler
handler hitbox3(n, a, b)
return @actorhitbox(n, a, b)
endhandler
handler hitbox1(n)
return @actorhitbox(n)
endhandler
handler location(n, l)
return @actorlocation(n, l)
endhandler
handler proplocation(n, l)
return @proplocation(n, l)
endhandler
handler visible(n, v)
return @propvisible(n, v)
endhandler
handler label(n, v)
return @actorlabel(n, v)
endhandler
handler scale(n)
return @propscale(n)
endhandler
handler opensets()
@opensetfile("harbour.set")
endhandler
)";

struct FigureGame {
    // The game has to outlive the host, so it is declared first and destroyed last.
    FixtureGame game;
    std::unique_ptr<RecordedHost> recorded;
    FigureGame() {
        FixtureSetLayout layout;
        layout.scriptName = "Harbour";
        layout.scenes = {{"West", ""}, {"East", ""}};
        // One star has a plain name and one carries the name of its set before a dot. Only the
        // second kind tells the host which set to wait for while it is closed.
        layout.stars = {fixtureStar("Quay", 60, 80, 5), fixtureStar("Harbour.Pier", 600, 128, 10)};
        // The boot handler opens the cast and the shop but not the set. A test that needs the set
        // runs opensets itself, so both situations can be examined.
        game.boot(figureScript);
        game.file("DATA/harbour.set", writeFixtureSet(layout));
        game.cast("crew.cst", "Crew", "", {{"Ann", ""}, {"Bo", ""}});
        game.shop("goods.shp", "Goods", "", {{"Lamp", ""}, {"Key", ""}});
        recorded = std::make_unique<RecordedHost>(game);
        host().boot();
    }
    GameHost& host() { return *recorded->host; }
    // Returns either the answer or the failure as text, so that one comparison serves for both.
    // They cannot be confused: an answer starts with its type letter, a coded failure with its
    // number.
    std::string call(const std::string& handler, std::vector<ScriptValue> args) {
        std::string answer;
        const std::string failure = codedFailureOf([&] { answer = shown(recorded->callBoot(handler, std::move(args)).value); });
        return failure == "no failure" ? answer : failure;
    }
};

TEST(HostFigureProperties, PositionsWithAndWithoutDepth) {
    FigureGame figures;
    GameHost& host = figures.host();
    FigureState& ann = host.figure("ann", true);
    // Stands for a figure still waiting for its star. Giving it a position by hand has to end that
    // wait, or a set opened later would move it away again.
    ann.awaitingPlacement = true;
    // Setting answers 0 and not the new position.
    EXPECT_EQ(figures.call("xyz4", {S("Ann"), I(-3), I(70000), I(9)}), "i:0");
    EXPECT_TRUE(ann.positioned);
    EXPECT_FALSE(ann.awaitingPlacement);
    EXPECT_EQ(ann.y, 70000); // stored whole; only the point form keeps 16 bits
    // Selector 4 asks for the packed point, where 70000 is cut to its low 16 bits, 4464. Selectors
    // 1 and 2 give x and y whole, and 7 shows that a number without a meaning of its own gives the
    // depth.
    const std::vector<std::pair<ScriptValue, std::string>> selectors{
        {I(4), "i:" + decimalText(makePoint(-3, 70000))}, {I(1), "i:-3"}, {I(2), "i:70000"}, {I(3), "i:9"}, {I(7), "i:9"}};
    for (const auto& [selector, expected] : selectors) EXPECT_EQ(figures.call("xyz2", {S("ann"), selector}), expected);
    // Only two or four arguments are accepted. With three it would be unclear whether the depth
    // was left out, so nothing is changed.
    EXPECT_EQ(figures.call("xyz3", {S("ann"), I(1), I(2)}), "2 host opcode 16003: xyz arity");

    // The flat form writes x and y alone. The depth of 9 from before stays in the figure although
    // it is no longer positioned.
    EXPECT_EQ(figures.call("xy3", {S("ann"), I(5), I(-6)}), "i:0");
    EXPECT_FALSE(ann.positioned); // drawn flat on the stage
    EXPECT_EQ(ann.z, 9);
    EXPECT_EQ(figures.call("xy1", {S("ann")}), "i:" + decimalText(makePoint(5, -6)));
    // Here 3 selects the packed point, the same value as giving no selector at all.
    EXPECT_EQ(figures.call("xy2", {S("ann"), I(3)}), "i:" + decimalText(makePoint(5, -6)));
    EXPECT_EQ(figures.call("xy2", {S("ann"), I(1)}), "i:5");
    EXPECT_EQ(figures.call("xy2", {S("ann"), I(2)}), "i:-6");
    // The selector must be an integer in the range. True does not count as 1 and the string is not
    // converted; they fail with the same text as 0 and 4.
    for (const ScriptValue& bad : {I(0), I(4), B(true), S("1")})
        EXPECT_EQ(figures.call("xy2", {S("ann"), bad}), "14 host opcode 16004: xy selector requires 1, 2 or 3");
    // The name is looked up before anything is written, and the failure says actor because the
    // command belongs to actors.
    EXPECT_EQ(figures.call("xy3", {S("nobody"), I(1), I(1)}), "10 host opcode 16004: unknown actor: nobody");
    // A figure's name has to be a string. Numbers are not turned into names.
    EXPECT_EQ(figures.call("xy1", {I(1)}), "4 host opcode 16004: expected string host argument");
}

TEST(HostFigureProperties, SimpleFieldsAndTheChangedProps) {
    FigureGame figures;
    GameHost& host = figures.host();
    FigureState& ann = host.figure("ann", true);
    // A pose and a step in the middle of it, to see whether setting the same pose leaves the step
    // alone.
    ann.pose = "walk";
    ann.animStep = 5;
    // Giving the same pose again still restarts it.
    EXPECT_EQ(figures.call("pose", {S("ann"), S("WALK")}), "s:walk");
    EXPECT_EQ(ann.animStep, 0);
    // Labels are folded to lower case like names, so the capital is lost.
    EXPECT_EQ(figures.call("label", {S("ann"), S("Ferryman")}), "s:ferryman");

    // A prop whose drawing changes is marked, even when the command then fails.
    EXPECT_EQ(figures.call("scale", {S("lamp")}), "i:1000");
    EXPECT_TRUE(host.changedProps.empty());
    // Flags are reduced to yes or no: 2 is stored and answered as true.
    EXPECT_EQ(figures.call("visible", {S("Lamp"), I(2)}), "b:1");
    EXPECT_EQ(figures.call("propxy3", {S("key"), S("x"), I(1)}), "4 host opcode 16018: expected numeric host argument");
    EXPECT_EQ(host.changedProps, (std::set<std::string>{"key", "lamp"}));

    // One row for each command that sets a single field. The reader at the end looks at the field
    // itself, so a command that answers correctly but writes elsewhere is caught.
    struct FieldCase {
        std::uint16_t opcode;
        bool isActor;
        ScriptValue value;
        std::string expected;
        std::function<std::string(const FigureState&)> field;
    };
    // Many fields have one command for actors and another for props, with separate numbers but the
    // same member of FigureState behind them. The rows cover the conversions too: 3 becomes true,
    // and texts are folded.
    const std::vector<FieldCase> cases{
        {16001, true, I(3), "b:1", [](const FigureState& f) { return decimalText(f.visible); }},
        {16002, true, I(200), "i:200", [](const FigureState& f) { return decimalText(f.facing); }},
        {16016, false, I(-4), "i:-4", [](const FigureState& f) { return decimalText(f.facing); }},
        {16005, true, I(0), "b:0", [](const FigureState& f) { return decimalText(f.positioned); }},
        {16021, true, S("Harbour"), "s:harbour", [](const FigureState& f) { return f.setName; }},
        {16023, true, I(7), "i:7", [](const FigureState& f) { return decimalText(f.walkSpeed); }},
        {16026, false, I(8), "i:8", [](const FigureState& f) { return decimalText(f.walkSpeed); }},
        {16024, true, I(500), "i:500", [](const FigureState& f) { return decimalText(f.scale); }},
        {16032, false, S("Brass"), "s:brass", [](const FigureState& f) { return f.label; }},
        {16044, true, I(11), "i:11", [](const FigureState& f) { return decimalText(f.extra); }},
        {16042, false, I(12), "i:12", [](const FigureState& f) { return decimalText(f.extra); }},
        {16051, true, I(-9), "i:-9", [](const FigureState& f) { return decimalText(f.depthBias); }},
        {16052, false, I(13), "i:13", [](const FigureState& f) { return decimalText(f.depthBias); }},
        {16036, true, I(6), "i:6", [](const FigureState& f) { return decimalText(f.turnSpeed); }},
        {16025, false, S("Lit"), "s:lit", [](const FigureState& f) { return f.pose; }},
    };
    for (const FieldCase& c : cases) {
        // All rows use the same two figures, so values pile up over the loop. That is harmless as
        // long as each command writes no field but its own.
        const std::string name = c.isActor ? "bo" : "key";
        // Runs the command directly, without a script around it.
        EXPECT_EQ(runCommand(host, c.opcode, {S(name), c.value}), c.expected) << c.opcode;
        const FigureState& figure = host.figure(name, c.isActor);
        // The first two characters are the type prefix, which the raw field does not have.
        EXPECT_EQ(c.field(figure), c.expected.substr(2)) << c.opcode;
        // Without a value the command only reads, and has to give what the setting answered.
        EXPECT_EQ(runCommand(host, c.opcode, {S(name)}), c.expected) << c.opcode;
    }
}

TEST(HostFigureProperties, HitBoxesOfActorsAndOfThePlayer) {
    FigureGame figures;
    GameHost& host = figures.host();
    // Setting both extents answers 0, like the other commands that take coordinates.
    EXPECT_EQ(figures.call("hitbox3", {S("ann"), I(70000), I(-2)}), "i:0");
    EXPECT_EQ(host.figure("ann", true).hitbox1, 70000); // a figure keeps the whole number
    EXPECT_EQ(figures.call("hitbox2", {S("ann"), I(2)}), "i:-2");
    // Unlike the depth selector of the position command, a number out of range is refused here.
    EXPECT_EQ(figures.call("hitbox2", {S("ann"), I(3)}), "14 host opcode 16034: actorhitbox selector requires 1 or 2");
    // A name alone is refused by the count of arguments, with code 2. For the player the same call
    // fails further on with code 14.
    EXPECT_EQ(figures.call("hitbox1", {S("ann")}), "2 host opcode 16034: actorhitbox arity");

    // The player's extents are 16-bit: 70000 keeps its low 16 bits.
    EXPECT_EQ(figures.call("hitbox3", {S("PLAYER"), I(70000), I(65535)}), "i:0");
    // 70000 - 65536 = 4464.
    EXPECT_EQ(host.playerHitbox.vertical, 4464);
    // 65535 has all 16 bits set, which as a signed number is -1.
    EXPECT_EQ(host.playerHitbox.horizontal, -1);
    EXPECT_EQ(figures.call("hitbox2", {S("player"), I(1)}), "i:4464");
    // The player's selector is as strict as the others: a boolean is not taken for 1.
    EXPECT_EQ(figures.call("hitbox2", {S("player"), B(true)}),
              "14 host opcode 16034: player hitbox selector requires 1 or 2");
    // Both extents must be integers, and the string is not converted even though it holds a digit.
    EXPECT_EQ(figures.call("hitbox3", {S("player"), I(1), S("2")}), "14 host opcode 16034: player hitbox requires two integers");
    EXPECT_EQ(figures.call("hitbox1", {S("player")}), "14 host opcode 16034: player hitbox requires two integers");
}

TEST(HostFigureProperties, LocationsPlaceNowOrWhenTheirSetOpens) {
    FigureGame figures;
    GameHost& host = figures.host();
    FigureState& ann = host.figure("ann", true);
    ann.x = 1;
    ann.y = 2;
    // Starts unpositioned at 1, 2, so the loop can tell that neither the coordinates nor the flag
    // is touched.
    ann.positioned = false;
    // These locations name no place. The word is stored and answered in folded form, and the
    // figure stays where it is.
    for (const std::string keep : {"custom", "RESUME", ""}) {
        EXPECT_EQ(figures.call("location", {S("ann"), S(keep)}), "s:" + foldName(keep));
        EXPECT_EQ(ann.x, 1);
        EXPECT_FALSE(ann.positioned);
    }
    // A star of a set that is not open waits for that set, without moving.
    EXPECT_EQ(figures.call("location", {S("ann"), S("Harbour.Pier")}), "s:harbour.pier");
    // The set's name before the dot tells the host that the star can be found later, so the
    // command succeeds and only marks the figure.
    EXPECT_TRUE(ann.awaitingPlacement);
    EXPECT_EQ(ann.x, 1);
    // A plain star name must resolve now.
    EXPECT_EQ(figures.call("location", {S("ann"), S("Quay")}), "10 host opcode 16006: unknown named star: quay");
    // The wait for the pier is over although the new location failed: the mark is cleared before
    // the star is looked up.
    EXPECT_FALSE(ann.awaitingPlacement);
    // Three numbers are a place by themselves and need no set, so the figure is positioned at
    // once.
    EXPECT_EQ(figures.call("location", {S("ann"), S("4,5,6")}), "s:4,5,6");
    EXPECT_EQ(ann.x, 4);
    EXPECT_TRUE(ann.positioned);

    // A second figure is left waiting, since the first has been placed in the meantime.
    EXPECT_EQ(figures.call("location", {S("bo"), S("harbour.pier")}), "s:harbour.pier");
    EXPECT_TRUE(host.figure("bo", true).awaitingPlacement);
    // Opening the set places the waiting figures, with no further command from a script.
    figures.recorded->runBoot("opensets");
    const FigureState& bo = host.figure("bo", true);
    EXPECT_FALSE(bo.awaitingPlacement);
    EXPECT_EQ(bo.x, 600);
    EXPECT_EQ(bo.z, 10);

    // With the set open its stars resolve at once, and remembered ones stay after it closes.
    EXPECT_EQ(figures.call("location", {S("ann"), S("Quay")}), "s:quay");
    // The same name failed above while the set was closed.
    EXPECT_EQ(ann.x, 60);
    host.closeSet();
    // The set is closed again, but its star has been remembered since it was open. The lamp is
    // therefore placed at once, where Ann had to wait for the very same name.
    EXPECT_EQ(figures.call("proplocation", {S("lamp"), S("harbour.pier")}), "s:harbour.pier");
    EXPECT_EQ(host.figure("lamp", false).y, 128);
    EXPECT_FALSE(host.figure("lamp", false).awaitingPlacement);
    // Only the prop is recorded. The two actors moved as well, but this set keeps track of props
    // alone.
    EXPECT_EQ(host.changedProps, (std::set<std::string>{"lamp"}));
}

TEST(HostFigureProperties, DistancesAlongTheCameraView) {
    RenderWorld world;
    GameHost& host = world.host();
    installPropCover(host);
    // Ann stands 310 in front of the camera, and the crate below 250 in front and 10 to the side.
    // The side does not count: the crate's distance is 250.
    world.stand("ann", 310, 0);
    world.standProp("crate", 250, 10);
    // Asks by command number, with just the name, which is the reading form.
    const auto distance = [&](std::uint16_t opcode, const std::string& name) { return runCommand(host, opcode, {S(name)}); };
    // 32000 is the answer for a figure that is not in the composed picture. A script can compare
    // it as a number, larger than the real distances here, and needs no special case.
    EXPECT_EQ(distance(16012, "ann"), "i:32000"); // no set open
    world.openSet();
    EXPECT_EQ(distance(16012, "ann"), "i:310");
    EXPECT_EQ(distance(16013, "crate"), "i:250");
    // Setting a positioned prop's distance changes nothing.
    EXPECT_EQ(runCommand(host, 16013, {S("crate"), I(5)}), "i:0");
    EXPECT_EQ(distance(16013, "crate"), "i:250");

    // The following checks each take away one condition for being drawn and put it back before the
    // next, so each is seen to be enough by itself: visibility, the right set, and property 16007.
    host.figure("ann", true).visible = false;
    EXPECT_EQ(distance(16012, "ann"), "i:32000");
    host.figure("ann", true).visible = true;
    host.figure("ann", true).setName = "other";
    EXPECT_EQ(distance(16012, "ann"), "i:32000");
    host.figure("ann", true).setName = "harbour";
    // This switch hides the figure as well, although nothing in the figure itself has changed.
    host.properties[16007] = B(false);
    EXPECT_EQ(distance(16012, "ann"), "i:32000");
    host.properties[16007] = B(true);
    // Behind the camera nothing is drawn, so nothing is measured.
    world.stand("bob", -50, 0);
    EXPECT_EQ(distance(16012, "bob"), "i:32000");
    // A player motion's camera measures from its own point and angle.
    host.cameraOverride = CameraOverride{28 + 100, 128, 0};
    // The override stands 100 further forward than the standpoint's camera at 28, so 310 shrinks
    // to 210.
    EXPECT_EQ(distance(16012, "ann"), "i:210");

    // A flat prop's distance is its layer: 16 bits, set and read back.
    world.place("lamp", 10, 300, 1);
    EXPECT_EQ(runCommand(host, 16013, {S("lamp"), I(70000)}), "i:0");
    // 70000 keeps its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(host.figure("lamp", false).distance, 4464);
    EXPECT_EQ(distance(16013, "lamp"), "i:4464");
    // The layer must be an integer. The text has no opcode in front because the command was run
    // directly and not from a script.
    EXPECT_EQ(runCommand(host, 16013, {S("lamp"), B(true)}), "14 propdist requires an integer distance");
}

TEST(HostPropertyCommands, TablePropertiesAndRegisters) {
    FigureGame figures;
    GameHost& host = figures.host();
    // The rows run in order on one host, so a row may depend on an earlier one: 16010 reads 0,
    // then stores a text, then reads that text. It keeps the capitals, while 16053 and register 7
    // of 16009 fold theirs. Setting a compass direction still answers none, because no set is
    // open.
    const std::vector<std::tuple<std::uint16_t, ScriptArguments, std::string>> cases{
        {16007, {}, "b:1"},
        {16022, {}, "i:3"},
        {16022, {I(5)}, "i:5"},
        {16035, {}, "i:0"},
        {16037, {S("word")}, "s:word"},
        {16050, {}, "45 no puppet open"},
        {16033, {}, "i:9"},
        {16033, {I(4)}, "i:4"},
        {16033, {I(10)}, "10 wavevolume outside 0..9"},
        {16033, {B(true)}, "14 wavevolume requires an integer"},
        {16033, {I(1), I(2)}, "14 wavevolume requires an integer"},
        {16053, {}, "s:"},
        {16053, {S("Ferry_Greeting")}, "s:ferry_greeting"},
        {16053, {S(std::string(32, 'a'))}, "26 puppetbase identifier exceeds 31 bytes"},
        {16053, {I(3)}, "14 puppetbase requires one speech identifier"},
        {16009, {I(1)}, "s:host:"},
        {16009, {I(7), S("Tide")}, "s:tide"},
        {16009, {I(8)}, "s:"},
        {16010, {}, "i:0"},
        {16010, {S("Mixed Case")}, "s:Mixed Case"},
        {16010, {}, "s:Mixed Case"},
        {16031, {I(1)}, "1 currentdeg setter is not implemented"},
        {16031, {}, "i:0"},
        {16011, {}, "s:none"},
        {16011, {S("North")}, "s:none"},
        {16011, {S("up")}, "10 unknown compass direction: up"},
        {16029, {}, "s:none"},
        {16046, {}, "i:0"}, // no timers: no argument is read
        {16048, {}, "i:0"},
    };
    for (const auto& [opcode, args, expected] : cases) EXPECT_EQ(runCommand(host, opcode, args), expected) << opcode;
    EXPECT_EQ(host.standpoint.facing, facingNorth); // set even without a set
    EXPECT_EQ(host.textRegisters.count(8), 1u);     // reading created it
    // Of all the rows just two reach the application: the accepted volume of 4 and the accepted
    // identifier. Reads and refused values send nothing, so the volume of 10 is never passed on.
    ASSERT_EQ(figures.recorded->media.size(), 2u);
    EXPECT_EQ(figures.recorded->media[0].kind, static_cast<std::int32_t>(MediaKind::WaveVolume));
    EXPECT_EQ(figures.recorded->media[0].amount, 4);
    EXPECT_EQ(figures.recorded->media[1].kind, static_cast<std::int32_t>(MediaKind::PuppetBase));
    EXPECT_EQ(figures.recorded->media[1].name, "ferry_greeting");

    // This command relies on its entry being in the property table. With the entry gone it fails
    // instead of answering a default, and the text has no code number because the failure is not
    // one of the host's own.
    host.properties.erase(16045);
    EXPECT_EQ(runCommand(host, 16045, {}), "invalid map<K, T> key");

    figures.recorded->runBoot("opensets");
    // Column 1 of the row is the scene East, seen facing west.
    host.standpoint = {1, 0, facingWest};
    EXPECT_EQ(runCommand(host, 16011, {}), "s:west");
    EXPECT_EQ(runCommand(host, 16029, {}), "s:east");
    // The angle follows from the facing: west is half of the 256 units. During a player's motion
    // the override's angle counts instead, which gives the 77 below.
    EXPECT_EQ(runCommand(host, 16031, {}), "i:128");
    host.cameraOverride = CameraOverride{0, 0, 77};
    EXPECT_EQ(runCommand(host, 16031, {}), "i:77");
    // Removed again so that the host is back at its standpoint.
    host.cameraOverride.reset();
    // With a set open, a scene to go to has to exist. The failure names it in folded form.
    EXPECT_EQ(runCommand(host, 16029, {S("Nowhere")}), "10 unknown scene: nowhere");
}

authoring::BankSound bankSound(const std::string& identifier) {
    // The shortest of sounds will do, since the test looks at names and levels and not at samples.
    return {identifier, authoring::writeSound({0, 32}, 11025, 2)};
}

TEST(HostPropertyCommands, SoundLevels) {
    FixtureGame game;
    game.boot("handler boot()\n@opensoundbank(\"harbour.bnk\")\n@opensoundbank(\"waves.bnk\")\nendhandler\n"
              "handler volume(s, l)\nreturn @soundvolume(s, l)\nendhandler\n"
              "handler loop(s, l)\nreturn @soundloop(s, l)\nendhandler\n"
              "handler theme(b, l)\nreturn @themevol(b, l)\nendhandler\n"
              "handler theme1(b)\nreturn @themevol(b)\nendhandler\n");
    authoring::SoundBankDesign harbour;
    harbour.name = "Harbour";
    // The harbour bank has plain sounds and a loop, the other one only a loop. That difference
    // decides what the theme command answers further down.
    harbour.plain = {bankSound("Gull"), bankSound("Bell")};
    harbour.loops = {bankSound("Surf")};
    harbour.playlist = {1};
    game.file("DATA/HARBOUR.BNK", authoring::writeSoundBank(harbour));
    authoring::SoundBankDesign waves;
    waves.name = "Waves";
    waves.loops = {bankSound("Swell")};
    waves.playlist = {1};
    game.file("DATA/WAVES.BNK", authoring::writeSoundBank(waves));
    RecordedHost host(game);
    host->boot();
    // Works like the helper of FigureGame, for this test's own host: the answer as text, or the
    // failure.
    const auto call = [&](const std::string& handler, std::vector<ScriptValue> args) {
        std::string answer;
        const std::string failure = codedFailureOf([&] { answer = shown(host.callBoot(handler, std::move(args)).value); });
        return failure == "no failure" ? answer : failure;
    };
    // Booting and opening the banks may have sent requests. They are dropped so that the counts
    // and indexes below start from the volume commands.
    host.media.clear();
    // Levels are clamped to 0..255 instead of refused: 300 becomes 255, and -4 in the next call
    // becomes 0.
    EXPECT_EQ(call("volume", {S("GULL"), I(300)}), "i:255");
    EXPECT_EQ(host->soundVolumes.at("gull"), 255);
    EXPECT_EQ(call("volume", {S("bell"), I(-4)}), "i:0");
    // One request for each setting, carrying the clamped level and the folded name.
    ASSERT_EQ(host.media.size(), 2u);
    EXPECT_EQ(host.media[1].kind, static_cast<std::int32_t>(MediaKind::SoundVolume));
    EXPECT_EQ(host.media[1].name, "bell");
    EXPECT_EQ(host.media[1].level, 0);
    // A sound has to belong to an open bank before a level can be set.
    EXPECT_EQ(call("volume", {S("whale"), I(1)}), "10 host opcode 16040: unknown sound: whale");
    EXPECT_EQ(runCommand(*host.host, 16040, {S("surf")}), "i:255"); // never set
    // The number becomes a boolean, and the request carries it in its loop field.
    EXPECT_EQ(call("loop", {S("Surf"), I(1)}), "b:1");
    EXPECT_EQ(host.media.back().kind, static_cast<std::int32_t>(MediaKind::SoundLoop));
    EXPECT_TRUE(host.media.back().loop);
    EXPECT_EQ(runCommand(*host.host, 16039, {S("gull")}), "b:0");
    EXPECT_EQ(host->soundLoops.count("gull"), 1u); // reading created the entry, off

    // Cleared once more, so that the four requests of the theme command can be counted alone.
    host.media.clear();
    EXPECT_EQ(call("theme", {S("HARBOUR"), I(90)}), "i:90");
    // Setting a theme's level sets that of each sound in its bank: gull, bell and surf, plain
    // sounds first and then loops. The request for the theme itself comes last.
    ASSERT_EQ(host.media.size(), 4u);
    EXPECT_EQ(host.media[0].name, "gull");
    EXPECT_EQ(host.media[2].name, "surf");
    EXPECT_EQ(host.media[3].kind, static_cast<std::int32_t>(MediaKind::ThemeVolume));
    EXPECT_EQ(host.media[3].name, "harbour");
    EXPECT_EQ(host.media[3].level, 90);
    EXPECT_EQ(host->soundVolumes.at("surf"), 90);
    // A bank of loop sounds alone sets the levels but answers 0.
    EXPECT_EQ(call("theme", {S("waves"), I(40)}), "i:0");
    // The level reached the loop sound even though the answer was 0, so the answer alone does not
    // tell whether anything was set.
    EXPECT_EQ(host->soundVolumes.at("swell"), 40);
    // Each bank keeps its own level; setting the waves did not disturb it.
    EXPECT_EQ(call("theme1", {S("harbour")}), "i:90");
    // A level that is not an integer is refused, not read as if it had been left out.
    EXPECT_EQ(call("theme", {S("harbour"), S("loud")}),
              "14 host opcode 16041: themevol requires a track name and optional integer level");
    EXPECT_EQ(call("theme1", {S("tides")}), "10 host opcode 16041: unknown track: tides");
}

TEST(HostPropertyCommands, PausingTimersWalksAndBalls) {
    FigureGame figures;
    GameHost& host = figures.host();
    // The scene timer bears an actor's name on purpose. It shows whether a pause looks at the
    // kind, at the name or at both.
    host.setTimer("actor", "ann", "ring", 4);
    host.setTimer("actor", "bo", "ring", 4);
    host.setTimer("scene", "ann", "ring", 4);
    // Kind and name must both match, and the word all stands for either. Here it stands for the
    // name, so both actor timers stop and the scene's runs on.
    EXPECT_EQ(runCommand(host, 16046, {S("Actor"), S("all"), I(1)}), "i:0");
    EXPECT_EQ((std::vector<bool>{host.timers[0].paused, host.timers[1].paused, host.timers[2].paused}),
              (std::vector<bool>{true, true, false}));
    // Now all stands for the kind: the actor and the scene called ann are resumed, and bo stays
    // paused.
    EXPECT_EQ(runCommand(host, 16046, {S("all"), S("ann"), I(0)}), "i:0");
    EXPECT_EQ((std::vector<bool>{host.timers[0].paused, host.timers[1].paused, host.timers[2].paused}),
              (std::vector<bool>{false, true, false}));

    // Two blank motions are enough, since pausing needs only the actor's name. It is found without
    // regard to case, and the other motion is left alone.
    host.motions.resize(2);
    host.motions[0].actor = "ann";
    host.motions[1].actor = "bo";
    EXPECT_EQ(runCommand(host, 16048, {S("BO"), I(1)}), "i:0");
    EXPECT_FALSE(host.motions[0].paused);
    EXPECT_TRUE(host.motions[1].paused);

    // Balls live in slots, which need not be filled from the start. They are found by the prop
    // they belong to and not by the slot number.
    host.balls[2].active = true;
    host.balls[2].prop = "key";
    host.balls[5].active = true;
    host.balls[5].prop = "lamp";
    // Setting answers false whatever the flag. The pause is a count and not a switch: two pauses
    // and one release leave 1, so the ball is still held.
    EXPECT_EQ(runCommand(host, 16047, {S("key"), B(true)}), "b:0");
    EXPECT_EQ(runCommand(host, 16047, {S("key"), B(true)}), "b:0");
    EXPECT_EQ(runCommand(host, 16047, {S("key"), B(false)}), "b:0");
    EXPECT_EQ(host.balls[2].pauseCount, 1);
    // Reading answers whether the count is above 0.
    EXPECT_EQ(runCommand(host, 16047, {S("key")}), "b:1");
    EXPECT_EQ(runCommand(host, 16047, {S("lamp")}), "b:0");
    EXPECT_EQ(runCommand(host, 16047, {S("all"), B(false)}), "b:0");
    EXPECT_EQ(runCommand(host, 16047, {S("all"), B(false)}), "b:0");
    // The first release of all balls took this one from 1 to 0, and the second found nothing to
    // take away.
    EXPECT_EQ(host.balls[2].pauseCount, 0);
    EXPECT_EQ(host.balls[5].pauseCount, 0); // never below 0
    // Only a boolean can pause a ball. The timer and walk commands above take the numbers 1 and 0
    // for the same purpose.
    EXPECT_EQ(runCommand(host, 16047, {S("key"), I(1)}), "14 pauseball requires a boolean flag");
    host.balls[2].pauseCount = 32767;
    EXPECT_EQ(runCommand(host, 16047, {S("key"), B(true)}), "b:0");
    EXPECT_EQ(host.balls[2].pauseCount, -32768); // a 16-bit count
}

} // namespace
} // namespace vorn::testing
