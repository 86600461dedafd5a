// Sets, scenes and the player's motion; stars; actor walks and turns; the tick's order.

#include "game/host/host_geometry.hpp"
#include "tests/host/host_test_support.hpp"
#include "tests/support/fixture_set.hpp"

#include <cmath>

namespace vorn::testing {
namespace {

// One picture of a player motion as the application is asked to show it.
struct ShownStep {
    // Camera position and angle at the moment of the request. The first pixel serves as the
    // picture's number, which lets a test see that the pictures come in the right order.
    std::int32_t x, y, angle;
    std::uint8_t firstPixel;
    std::int32_t amount;
    std::string word;
    // Lets whole lists of steps be compared in one expectation.
    friend bool operator==(const ShownStep&, const ShownStep&) = default;
};

// A host on a game with the harbour set: scenes West, Middle, East in a row.
struct HarbourGame {
    // The order of these members matters. The host is declared last and so destroyed first, while
    // the lists its callback writes to still exist.
    FixtureGame game;
    std::vector<GameHost::Media> media;
    std::vector<ShownStep> shown;
    std::unique_ptr<GameHost> host;

    explicit HarbourGame(FixtureSetLayout layout = {}, const std::string& bootExtra = "",
                         std::vector<FixtureItem> actors = {}) {
        // Scenes and stars are filled in only where the test gave none. The set and floor scripts
        // below are replaced in any case, so a layout passed in cannot bring its own.
        if (layout.scenes.empty())
            layout.scenes = {{"West", tracing({"openscene", "closescene"})},
                             {"Middle", tracing({"openscene", "closescene"})},
                             {"East", tracing({"openscene", "closescene"})}};
        layout.setScript = tracing({"openset", "closeset"});
        layout.floorScript = tracing({"openfloor", "closefloor"});
        if (layout.stars.empty()) layout.stars = {fixtureStar("Quay", 60, 80, 0), fixtureStar("Pier", 600, 128, 10)};
        game.boot(bootPrelude + "handler go()\n@opensetfile(\"harbour.set\")\nendhandler\n" + bootExtra);
        game.file("DATA/harbour.set", writeFixtureSet(layout));
        // Without actors no cast file is written. A test that passes some also has to open
        // crew.cst, through a handler in bootExtra.
        if (!actors.empty()) game.cast("crew.cst", "Crew", "", actors);
        // The callback keeps the address of this object, so a HarbourGame has to stay where it was
        // built.
        host = std::make_unique<GameHost>(game.folder(), [this](const GameHost::Media& request) {
            media.push_back(request);
            if (request.kind == static_cast<std::int32_t>(MediaKind::MotionStep)) {
                // Camera and frame are set only while a motion runs and are gone when it ends, so
                // the step is copied here, inside the request. A MotionStep without a camera would
                // throw from value().
                const CameraOverride camera = host->cameraOverride.value();
                shown.push_back({camera.x, camera.y, camera.angle, host->motionFrame->pixels.at(0), request.amount,
                                 request.name});
            }
        });
        // Booting is kept apart from construction because the callback reads the host pointer,
        // which is assigned only when the constructor above has returned.
        host->boot();
        host->call(host->bootContext, "go", {}, "boot", "boot", false, true);
    }

    std::string trail() const { return host->vm.global("trail").text; }
    // Empties the trail so that an expectation covers just the calls made after this point,
    // without the openings of the set-up.
    void clearTrail() { host->vm.replaceGlobals({{"trail", makeString("")}}); }
    std::size_t mediaOf(MediaKind kind) const {
        std::size_t count = 0;
        for (const auto& request : media) count += request.kind == static_cast<std::int32_t>(kind) ? 1 : 0;
        return count;
    }
};

TEST(HostSets, OpenAndCloseCallTheSetFloorAndSceneInOrder) {
    HarbourGame harbour;
    GameHost& host = *harbour.host;
    // From the outside in: set, floor, scene. Closing, further down, runs in the same order and
    // not in reverse.
    EXPECT_EQ(harbour.trail(), "openset:harbourside openfloor:0 openscene:west ");
    EXPECT_EQ(host.setName, "harbour.set");
    EXPECT_EQ(host.standpoint, (Standpoint{0, 0, facingEast}));
    EXPECT_EQ(host.setGeneration, 1u);
    EXPECT_EQ(codedFailureOf([&] { host.call(host.bootContext, "go", {}, "boot", "boot", false, true); }),
              "40 host opcode 12032: a set is already open");

    // Neither a ring handler nor an actor is needed to set a timer. The two differ in kind:
    // closing the set drops the scene's timer and keeps the actor's.
    host.setTimer("scene", "west", "ring", 5);
    host.setTimer("actor", "ann", "ring", 5);
    harbour.clearTrail();
    host.closeSet();
    EXPECT_EQ(harbour.trail(), "closeset:harbourside closefloor:0 closescene:west ");
    EXPECT_FALSE(host.openSet);
    EXPECT_EQ(host.setName, "");
    EXPECT_EQ(host.setContext, nullptr);
    // The generation rises on closing as well as on opening, so a number remembered from before
    // the close no longer matches.
    EXPECT_EQ(host.setGeneration, 2u);
    ASSERT_EQ(host.timers.size(), 1u);
    EXPECT_EQ(host.timers[0].kind, "actor");
    // A star of a set closed earlier still resolves.
    EXPECT_EQ(host.resolveStar("QUAY").x, 60);
    host.closeSet(); // nothing without a set
    // The second close changes nothing, not even the generation.
    EXPECT_EQ(host.setGeneration, 2u);
}

TEST(HostSets, TurningRightShowsEachPictureThroughTheTurningCamera) {
    HarbourGame harbour;
    GameHost& host = *harbour.host;
    harbour.clearTrail();
    host.moveToScene("Right");
    // A turn stays in the same scene and still closes and opens it, since the standpoint includes
    // the facing.
    EXPECT_EQ(harbour.trail(), "closescene:west openscene:west ");
    // Set-back 100 from the centre of cell (0, 0) at 128, 128; 16 angle units a picture.
    const std::vector<ShownStep> expected{{28, 128, 0, 1, 3, "right"},
                                          {36, 90, 16, 2, 3, "right"},
                                          {57, 57, 32, 3, 3, "right"},
                                          {90, 36, 48, 4, 3, "right"},
                                          {128, 28, 64, 5, 3, "right"}};
    // The second picture as an example: 16 of 256 units are 22.5 degrees, so x is 128 - 100 * cos
    // = 36 and y is 128 - 100 * sin = 90. The last one, at 64 units, is a quarter turn and looks
    // south.
    EXPECT_EQ(harbour.shown, expected);
    EXPECT_EQ(host.standpoint, (Standpoint{0, 0, facingSouth}));
    // Frame and camera are cleared at the end. If the override stayed, the view would go on being
    // measured from the last picture instead of the new standpoint.
    EXPECT_FALSE(host.motionFrame);
    EXPECT_FALSE(host.cameraOverride);
    // One tick passes for each of the five pictures, so timers and walks go on during a player's
    // motion.
    EXPECT_EQ(host.tickCount, 5u);
    EXPECT_EQ(harbour.mediaOf(MediaKind::Delay), 0u); // the motion's ticks have no delay of their own
}

TEST(HostSets, WalkingForwardAdvancesAQuarterCellAPictureAndArrivesInTheNextScene) {
    HarbourGame harbour;
    GameHost& host = *harbour.host;
    harbour.clearTrail();
    host.moveToScene("forward");
    EXPECT_EQ(harbour.trail(), "closescene:west openscene:middle ");
    // The loop below indexes these five, so a wrong count has to stop the test here.
    ASSERT_EQ(harbour.shown.size(), 5u);
    for (std::int32_t h = 0; h < 5; ++h) {
        // A cell is 256 wide, so a quarter is 64. The pictures run from 28, which is 100 behind
        // the centre at 128, to 284, which is 100 behind the next centre at 384: the first shows
        // the old standpoint and the last the new one.
        EXPECT_EQ(harbour.shown[h].x, 28 + 64 * h);
        EXPECT_EQ(harbour.shown[h].y, 128);
        EXPECT_EQ(harbour.shown[h].angle, 0);
    }
    EXPECT_EQ(host.standpoint, (Standpoint{1, 0, facingEast}));

    // Facing north there is no way forward: nothing happens, no handler is called.
    host.moveToScene("left");
    // The turn to the north left its own calls and pictures. Both records are emptied so that the
    // blocked step is judged alone.
    harbour.clearTrail();
    harbour.shown.clear();
    // The word is taken as a motion and not as a scene name, or it would fail like the unknown
    // scene in the next test.
    host.moveToScene("strait");
    EXPECT_EQ(harbour.trail(), "");
    EXPECT_TRUE(harbour.shown.empty());
    EXPECT_EQ(host.standpoint, (Standpoint{1, 0, facingNorth}));
}

TEST(HostSets, MovingByNameSkipsThePicturesAndTheCurrentScene) {
    HarbourGame harbour;
    GameHost& host = *harbour.host;
    harbour.clearTrail();
    host.moveToScene("EAST");
    // The player jumps over the middle scene, which gets no call at all.
    EXPECT_EQ(harbour.trail(), "closescene:west openscene:east ");
    // The facing is kept when moving by name; only the cell changes.
    EXPECT_EQ(host.standpoint, (Standpoint{2, 0, facingEast}));
    // Opening the set made it 1, and the jump raised it once more.
    EXPECT_EQ(host.setGeneration, 2u);
    EXPECT_TRUE(harbour.shown.empty());
    host.moveToScene("east");
    EXPECT_EQ(harbour.trail(), "closescene:west openscene:east ");
    // The failure quotes the folded name, not the text as given.
    EXPECT_EQ(codedFailureOf([&] { host.moveToScene("Lighthouse"); }), "10 unknown scene: lighthouse");
    host.closeSet();
    EXPECT_EQ(codedFailureOf([&] { host.moveToScene("east"); }), "10 no set open");
}

TEST(HostSets, ASceneHandlerThatClosesTheSetStopsTheMotionBeforeAnyPicture) {
    FixtureSetLayout layout;
    // Closing the set calls closescene for the current scene again, from inside this very handler.
    // The global stops that second round, which would otherwise ask to close the set once more.
    const std::string closing = "handler closescene()\nglobal gone\nif gone = 1\nexit\nendif\ngone = 1\n"
                                "@closesetfile()\nendhandler\n";
    layout.scenes = {{"West", closing}, {"Middle", ""}};
    HarbourGame harbour(layout, "handler prime()\nglobal gone\ngone = 0\nendhandler\n");
    GameHost& host = *harbour.host;
    // Gives the global a number before the handler compares it with 1.
    host.call(host.bootContext, "prime", {}, "boot", "boot", false, true);
    // The scene's handler runs before the first picture. Afterwards the motion has to notice that
    // its set is gone, since there is nothing left to take pictures or a next scene from.
    host.moveToScene("forward");
    EXPECT_TRUE(harbour.shown.empty());
    EXPECT_FALSE(host.openSet);
    EXPECT_FALSE(host.motionFrame);
}

TEST(HostSets, StarsResolveFromNumbersTheOpenSetAndMemory) {
    HarbourGame harbour;
    GameHost& host = *harbour.host;
    const auto point = [&](const std::string& text) {
        const StarPoint p = host.resolveStar(text);
        return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
    };
    // Names are found without regard to case.
    EXPECT_EQ(point("pier"), "600,128,10");
    // Three numbers are a point of their own and need no star. With two, as in the next line, the
    // text is treated as a name, and no star has it.
    EXPECT_EQ(point("1,-2,3"), "1,-2,3");
    EXPECT_EQ(codedFailureOf([&] { host.resolveStar("1,2"); }), "10 unknown named star: 1,2");
    EXPECT_EQ(codedFailureOf([&] { host.resolveStar("Nowhere"); }), "10 unknown named star: Nowhere");
}

TEST(HostMotions, AWalkOfOneHundredAtSpeedThirtyEndsOnTheFourthTick) {
    HarbourGame harbour({}, "handler crew()\n@opencastfile(\"crew.cst\")\n@walktostar(\"Ann\", \"Quay\")\nendhandler\n",
                        {{"Ann", tracing({"endwalk", "endturn"})}});
    GameHost& host = *harbour.host;
    harbour.clearTrail();
    host.call(host.bootContext, "crew", {}, "boot", "boot", false, true);
    FigureState& ann = host.figure("ann", true);
    ann.walkSpeed = 30;
    // The walk exists as soon as the command returns, though no tick has passed yet.
    ASSERT_EQ(host.motions.size(), 1u);
    // The length of the way from 0, 0 to 60, 80 is 100. It is counted in distance and not in
    // ticks, so the speed may still be changed after the walk was ordered.
    EXPECT_EQ(host.motions[0].totalSteps, 100);
    EXPECT_EQ(host.motions[0].targetFacing, bearing(60, 80));
    // While walking, the location is this word. The star's name takes its place on arrival.
    EXPECT_EQ(ann.location, "walktostar");
    host.updateTick(false); // the turn toward the star: speed 1 reaches the bearing only later
    // Shortens the turn. The walker first turns to its bearing and moves only when that is done,
    // so the positions are recorded after the turning has ended.
    ann.turnSpeed = 255;
    while (host.motions[0].turning) host.updateTick(false);
    std::vector<std::int32_t> xs;
    for (int tick = 0; tick < 4; ++tick) {
        host.updateTick(false);
        xs.push_back(ann.x);
    }
    // Each tick adds 30 along the way, 18 in x and 24 in y. After three ticks 90 are done, and the
    // fourth is cut to the remaining 10 so that the actor stands exactly on the star.
    EXPECT_EQ(xs, (std::vector<std::int32_t>{18, 36, 54, 60}));
    EXPECT_EQ(ann.y, 80);
    EXPECT_EQ(ann.location, "quay");
    EXPECT_TRUE(host.motions.empty());
    EXPECT_EQ(harbour.trail(), "endturn:ann endwalk:ann ");
}

TEST(HostMotions, TurnsTakeTheShortWayRoundInSteps) {
    struct Case {
        std::int32_t from, to, speed, expected;
    };
    // Some cases cross the end of the circle, where a step wraps by 255: 250 + 20 = 270 gives 15,
    // and 5 - 10 = -5 gives 250. Others stop at the target when the speed would overshoot: from 10
    // to 250 the short way is down, and 30 is more than is left.
    for (const Case& c : {Case{250, 5, 10, 5}, Case{10, 250, 30, 250}, Case{10, 250, 5, 5}, Case{10, 20, 4, 14}, Case{20, 10, 4, 16},
                          Case{100, 100, 9, 100}, Case{5, 250, 10, 250}, Case{250, 100, 20, 15}})
        EXPECT_EQ(turnStep(c.from, c.to, c.speed), c.expected) << c.from << " -> " << c.to;

    HarbourGame harbour({}, "handler crew()\n@opencastfile(\"crew.cst\")\n@turnactor(\"Ann\", 261)\nendhandler\n",
                        {{"Ann", tracing({"endturn"})}});
    GameHost& host = *harbour.host;
    harbour.clearTrail();
    host.call(host.bootContext, "crew", {}, "boot", "boot", false, true);
    FigureState& ann = host.figure("ann", true);
    // Changed after the turn was ordered: each step starts from the figure's present facing and
    // not from one stored with the motion.
    ann.facing = 250;
    ann.turnSpeed = 10;
    host.updateTick(false);
    // The ordered 261 comes down to 5, its low eight bits. From 250 a step of 10 reaches it at
    // once, so endturn is called on this first tick and the motion is gone.
    EXPECT_EQ(ann.facing, 5);
    EXPECT_EQ(harbour.trail(), "endturn:ann ");
    EXPECT_TRUE(host.motions.empty());
}

TEST(HostMotions, PausedMotionsWaitAndAnimationsStepThroughTheirPlayList) {
    authoring::AuthoredPose wave;
    wave.name = "wave";
    wave.playList = {0, 1, 2};
    HarbourGame harbour({}, "handler crew()\n@opencastfile(\"crew.cst\")\n@walktostar(\"Ann\", \"Quay\")\nendhandler\n",
                        {{"Ann", "", {}, {wave}}});
    GameHost& host = *harbour.host;
    host.call(host.bootContext, "crew", {}, "boot", "boot", false, true);
    // Pausing holds the motion but not the animation, and the loop below watches both over the
    // same four ticks.
    host.pauseMotions("all", true);
    FigureState& ann = host.figure("ann", true);
    const std::int32_t facing = ann.facing;
    std::vector<std::int32_t> steps;
    for (int tick = 0; tick < 4; ++tick) {
        host.updateTick(false);
        steps.push_back(ann.animStep);
    }
    EXPECT_EQ(ann.facing, facing);
    // The step advances once per tick and returns to 0 after the last of the three entries.
    EXPECT_EQ(steps, (std::vector<std::int32_t>{1, 2, 0, 1}));
    // One actor can be released by name after a pause of all. The next tick then continues with
    // the turn toward the star, so the facing is what changes first.
    host.pauseMotions("ann", false);
    host.updateTick(false);
    EXPECT_NE(ann.facing, facing);
}

TEST(HostMotions, FiguresWaitingForAStarStandOnItWhenTheSetOpens) {
    HarbourGame harbour;
    GameHost& host = *harbour.host;
    host.closeSet();
    // Built by hand and put straight into the table, with no shop open: placing goes over the
    // stored states, whether or not the prop's file is open.
    FigureState waiting;
    waiting.name = "gull";
    waiting.location = "pier";
    waiting.awaitingPlacement = true;
    // Cleared so that the check below shows it was the opening of the set that positioned the
    // figure.
    waiting.positioned = false;
    host.propStates["gull"] = waiting;
    host.call(host.bootContext, "go", {}, "boot", "boot", false, true);
    const FigureState& gull = host.propStates.at("gull");
    EXPECT_FALSE(gull.awaitingPlacement);
    EXPECT_TRUE(gull.positioned);
    // The coordinates of the pier star, depth included, which the fixture puts at 600, 128, 10.
    EXPECT_EQ(gull.x, 600);
    EXPECT_EQ(gull.z, 10);
}

} // namespace
} // namespace vorn::testing
