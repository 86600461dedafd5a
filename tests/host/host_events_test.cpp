// The player's input reaching the scripts, and timers.

#include "tests/host/host_test_support.hpp"

namespace vorn::testing {
namespace {

// A handler that appends "event:argument" to the trail.
std::string tracingWithArgument(const std::string& event) {
    // Records the argument where the plain tracing handlers record me. A key event for M thus adds
    // "keydown:M " with a closing space, which keeps entries apart when several handlers append.
    return "handler " + event + "(a)\nglobal trail\ntrail = trail & \"" + event + ":\" & a & \" \"\nendhandler\n";
}

// The main panel with the buttons menu actions press, and a help prop.
struct PanelGame {
    // Declared before the host so that it is destroyed after it. The host sits behind a pointer
    // because it can be built only once the constructor has filled the game with its files.
    FixtureGame game;
    std::unique_ptr<RecordedHost> recorded;

    // The extra text is appended to the boot script, which lets a test add handlers that change
    // script globals such as a key binding or the event lock.
    explicit PanelGame(const std::string& bootExtra = "") {
        game.boot(bootPrelude +
                  "handler mousedown(point)\nglobal trail\nglobal where\ntrail = trail & \"mousedown \"\n"
                  "where = point\nendhandler\n" +
                  tracingWithArgument("keydown") +
                  tracingWithArgument("keyrepeat") + tracing({"idle"}) +
                  "handler go()\n@openstagefile(\"panel.stg\")\n@openshopfile(\"help.shp\")\nendhandler\n" + bootExtra);
        // Buttons and the help prop are pressed with the argument 0.
        const std::string press =
            "handler mousedown(a)\nglobal trail\ntrail = trail & \"mousedown:\" & me & \" \"\nendhandler\n";
        // Several flats share button names, OK for one, so the trail tells which button was
        // pressed but the current flat decides which of them is found.
        game.stage("panel.stg", "Panel", "",
                   {{"MainPanel", "", {fixtureButton("Map", press), fixtureButton("Self", press),
                                       fixtureButton("Horn", press)}},
                    {"Avatar", "", {fixtureButton("OK", press)}},
                    {"Score", "", {fixtureButton("Help", press), fixtureButton("OK", press)}}});
        game.shop("help.shp", "Help", "", {{"HelpBut", press}});
        recorded = std::make_unique<RecordedHost>(game);
        host().boot();
        // Opening the stage makes its first flat, the main panel, current. The tests start from
        // there.
        recorded->runBoot("go");
    }

    GameHost& host() { return *recorded->host; }
    std::string trail() { return recorded->global("trail"); }
};

TEST(HostEvents, MouseDownAndIdlePassThePointerToTheBootScript) {
    PanelGame panel;
    panel.host().mouseDown(300, 200, "actor", "ann");
    // The point is one integer with x in the high 16 bits and y in the low ones: 300 * 65536 + 200
    // = 19661000.
    EXPECT_EQ(panel.recorded->global("where"), "19661000");
    panel.host().mouseDown(-1, -1, "none", "none");
    // Both halves of -1 have all their bits set, so the packed point is -1 as well.
    EXPECT_EQ(panel.recorded->global("where"), "-1");
    panel.host().idleStep(5, 6, "prop", "pebble");
    // The idle step reaches the boot script too, but its handler takes no argument. The pointer it
    // was given is kept in the host's fields, checked next.
    EXPECT_EQ(panel.trail(), "mousedown mousedown idle:boot ");
    EXPECT_EQ(panel.host().pointerX, 5);
    EXPECT_EQ(panel.host().pointerKind, "prop");
    EXPECT_EQ(panel.host().pointerName, "pebble");
}

TEST(HostEvents, KeysOnTheMainPanelOpenTheMapAndInventoryUnlessACompassKeyIsBoundToThem) {
    PanelGame panel("handler bind()\nglobal keynorth\nkeynorth = \"m\"\nendhandler\n");
    GameHost& host = panel.host();
    ASSERT_EQ(host.currentFlat, "mainpanel");
    host.keyEvent("M", false);
    host.keyEvent("I", false);
    // A repeated M does not press the button again. It goes to the boot script as keyrepeat, like
    // a key without a shortcut.
    host.keyEvent("M", true);
    host.keyEvent("Q", false);
    EXPECT_EQ(panel.trail(), "mousedown:map mousedown:self keyrepeat:M keydown:Q ");
    panel.recorded->runBoot("bind");
    // Now keynorth holds m, so the key belongs to the compass and reaches the script as keydown.
    // The comparison ignores case: the event says M.
    host.keyEvent("M", false);
    EXPECT_EQ(panel.trail(), "mousedown:map mousedown:self keyrepeat:M keydown:Q keydown:M ");
}

TEST(HostEvents, MenuActionsPressTheButtonOfTheCurrentFlat) {
    PanelGame panel("handler lock()\nglobal lockevents\nlockevents = 1\nendhandler\n");
    GameHost& host = panel.host();
    host.menuAction("CLOSE"); // main panel: the horn
    // Set directly, without the stage's own way of changing flats, so no flat handler runs and
    // only the lookup by flat name is tested.
    host.currentFlat = "avatar";
    host.menuAction("close");
    host.menuAction("map"); // not on the avatar flat
    host.menuAction("help"); // not the score flat: the help prop
    host.currentFlat = "score";
    host.menuAction("help");
    host.currentFlat = "harbour"; // a flat the table does not know
    host.menuAction("close");
    // Six actions give four presses. The map on the avatar flat and the close on the unknown flat
    // do nothing and do not fail.
    EXPECT_EQ(panel.trail(), "mousedown:horn mousedown:ok mousedown:helpbut mousedown:help ");
    // With lockevents at 1 the same action that pressed the help button a moment ago leaves the
    // trail as it was.
    panel.recorded->runBoot("lock");
    host.currentFlat = "score";
    host.menuAction("help");
    EXPECT_EQ(panel.trail(), "mousedown:horn mousedown:ok mousedown:helpbut mousedown:help ");
}

TEST(HostTimers, FireOnceWhenDueInTheirRecipientsContext) {
    FixtureGame game;
    // Kind, recipient and handler name are matched without regard to case, so the timer for Ann
    // written in capitals and the one in small letters are the same timer.
    game.boot(bootPrelude + "handler go()\n@opencastfile(\"crew.cst\")\n@settimer(\"Actor\", \"Ann\", \"Ring\", 2)\n"
                            "@settimer(\"actor\", \"ann\", \"ring\", 3)\n@settimer(\"prop\", \"none\", \"ring\", 0)\n"
                            "@settimer(\"weather\", \"rain\", \"ring\", 1)\nendhandler\n");
    game.cast("crew.cst", "Crew", "", {{"Ann", tracing({"ring"})}});
    RecordedHost host(game);
    host->boot();
    host.runBoot("go");
    ASSERT_EQ(host->timers.size(), 3u); // the second Ann timer replaced the first
    // The replacement is due at tick 0 + 3, counted from the call that set it. It keeps the first
    // place in the list.
    EXPECT_EQ(host->timers[0].due, 3);
    // An interval of 0 is raised to 1, so a timer fires on the next tick at the earliest and not
    // within the call that sets it.
    EXPECT_EQ(host->timers[1].interval, 1);
    host->updateTick(true);
    EXPECT_EQ(host->timers.size(), 1u); // the prop timer without a recipient and the weather timer are gone
    // Ann's timer is due at 3, so two ticks must leave the trail empty.
    host->updateTick(true);
    EXPECT_EQ(host.global("trail"), "");
    host->updateTick(true);
    EXPECT_EQ(host.global("trail"), "ring:ann ");
    EXPECT_TRUE(host->timers.empty());
    // Each updateTick(true) asks the application for a delay, hence at least three requests after
    // three ticks. The next tests pass false to step without one.
    ASSERT_GE(host.media.size(), 3u);
    EXPECT_EQ(host.media.back().kind, static_cast<std::int32_t>(MediaKind::Delay));
    EXPECT_EQ(host.media.back().name, "update");
    EXPECT_EQ(host.media.back().amount, 3);
}

TEST(HostTimers, PausedKilledAndClosedRecipientsTimersNeverFire) {
    FixtureGame game;
    game.boot(bootPrelude + "handler go()\n@opencastfile(\"crew.cst\")\n@openstagefile(\"town.stg\")\n"
                            "@settimer(\"actor\", \"ann\", \"ring\", 1)\n@settimer(\"flat\", \"tavern\", \"ring\", 1)\n"
                            "@settimer(\"scene\", \"west\", \"ring\", 1)\nendhandler\n"
                            "handler kill()\n@killtimer(\"scene\", \"all\")\nendhandler\n");
    game.cast("crew.cst", "Crew", "", {{"Ann", tracing({"ring"})}});
    game.stage("town.stg", "Town", "", {{"Tavern", tracing({"ring"})}});
    RecordedHost host(game);
    host->boot();
    host.runBoot("kill"); // no timers: nothing read, nothing fails
    host.runBoot("go");
    host.runBoot("kill");
    // Killing all scene timers leaves the other kinds alone: the actor's and the flat's remain, in
    // the order they were set.
    ASSERT_EQ(host->timers.size(), 2u);
    // Ann's timer would be due on the tick below. Paused, it neither fires nor is dropped.
    host->timers[0].paused = true;
    // The flat's timer must not outlive its stage. After this close and one tick only the paused
    // actor timer is left.
    host->closeStage();
    host->updateTick(false);
    EXPECT_EQ(host.global("trail"), "");
    ASSERT_EQ(host->timers.size(), 1u);
    // Closing the cast removes its actor's timer at once, paused or not, with no tick needed.
    host->closeEntity("crew", ContextKind::cast);
    EXPECT_TRUE(host->timers.empty());
}

} // namespace
} // namespace vorn::testing
