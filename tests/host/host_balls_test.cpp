// Thrown props: flight, pull, bounce, solid cells, hits and "endball".

#include "tests/host/host_test_support.hpp"
#include "tests/support/fixture_set.hpp"

namespace vorn::testing {
namespace {

// Appends the prop and the reason to a global, for example "p0:frames ", so a test can read which
// flights ended, why and in what order.
const std::string endball = "handler endball(why)\nglobal trail\ntrail = trail & me & \":\" & why & \" \"\nendhandler\n";

// A shop of pebbles, a cast of two gulls and a set of three cells, the middle one solid.
struct Throwing {
    FixtureGame game;
    // Declared after game and so destroyed before it; the host is built from that fixture.
    std::unique_ptr<RecordedHost> recorded;

    // The files must be written before the host is constructed, and the "go" handler opens shop,
    // cast and set only after boot. The handlers "short" and "flag" hold faulty makeball calls for
    // the last test.
    explicit Throwing(const std::string& pebbleScript = endball) {
        FixtureSetLayout layout;
        layout.scenes = {{"West", ""}, {"Wall", "", true}, {"East", ""}};
        game.boot(bootPrelude + "handler go()\n@openshopfile(\"stones.shp\")\n@opencastfile(\"gulls.cst\")\n"
                                "@opensetfile(\"yard.set\")\nendhandler\n"
                                "handler throw(p, vx, vy, vz, g, b, n)\n@makeball(p, vx, vy, vz, g, b, n)\nendhandler\n"
                                "handler short()\n@makeball(\"p3\", 1, 2, 3, 4, 5)\nendhandler\n"
                                "handler flag()\n@makeball(\"p3\", 1, 2, 3, true, 5, 6)\nendhandler\n");
        std::vector<FixtureItem> pebbles;
        // Seventeen pebbles, one more than the ball table can hold, so that it can be overfilled.
        for (int i = 0; i < 17; ++i) pebbles.push_back({"P" + std::to_string(i), pebbleScript});
        game.shop("stones.shp", "Stones", "", pebbles);
        game.cast("gulls.cst", "Gulls", "", {{"Ada", ""}, {"Bea", ""}});
        game.file("DATA/yard.set", writeFixtureSet(layout));
        recorded = std::make_unique<RecordedHost>(game);
        host().boot();
        recorded->runBoot("go");
    }

    GameHost& host() { return *recorded->host; }
    std::string trail() { return recorded->global("trail"); }

    void place(const std::string& prop, std::int32_t x, std::int32_t y, std::int32_t z) {
        // The second argument of figure() selects the kind: false finds a prop, true an actor.
        FigureState& state = host().figure(prop, false);
        state.x = x;
        state.y = y;
        state.z = z;
    }

    // The six numbers are the x, y and z velocity, the pull, the bounce flag and the number of
    // frames. They go through the script handler, so the opcode's own argument checks run too.
    // Gives "no failure" when the throw succeeds.
    std::string failureOfThrow(const std::string& prop, std::vector<std::int32_t> flight) {
        std::vector<ScriptValue> args{makeString(prop)};
        for (std::int32_t value : flight) args.push_back(makeInteger(value));
        return codedFailureOf([&] { host().call(host().bootContext, "throw", args, "boot", "boot", false, true); });
    }

    void throwBall(const std::string& prop, std::vector<std::int32_t> flight) {
        const std::string failure = failureOfThrow(prop, std::move(flight));
        // A failed ASSERT returns from this helper only; the calling test is marked as failed but
        // runs on.
        ASSERT_EQ(failure, "no failure");
    }

    const FigureState& prop(const std::string& name) { return host().figure(name, false); }
};

TEST(HostBalls, ABallOfThreeFramesMovesThreeTimesAndEndsOnTheFourthTick) {
    Throwing yard;
    yard.place("p0", 100, 100, 50);
    yard.throwBall("P0", {10, 0, 0, 0, 0, 3});
    std::vector<std::int32_t> xs;
    for (int tick = 0; tick < 4; ++tick) {
        yard.host().updateBalls();
        xs.push_back(yard.prop("p0").x);
    }
    // The count runs out on the fourth tick, which ends the flight without another move, so x
    // stays at 130.
    EXPECT_EQ(xs, (std::vector<std::int32_t>{110, 120, 130, 130}));
    EXPECT_EQ(yard.trail(), "p0:frames ");
    EXPECT_FALSE(yard.host().balls[0].active);
}

TEST(HostBalls, BouncingSettlesOnTheGroundAndFallingWithoutBounceHitsIt) {
    Throwing yard;
    yard.place("p0", 100, 100, 3);
    // 3 - 5 = -2 lies below the ground. With bounce the height is put back to 0, and the rebound
    // of 2 is too small to keep, so the ball comes to rest but stays active until its frames run
    // out.
    yard.throwBall("p0", {0, 0, -5, 0, 1, 100});
    yard.host().updateBalls();
    EXPECT_EQ(yard.host().balls[0].z, 0);
    EXPECT_EQ(yard.host().balls[0].velocityZ, 0); // -(-5 / 2) = 2, which is at most 2
    yard.host().updateBalls();
    EXPECT_TRUE(yard.host().balls[0].active);

    yard.place("p1", 100, 100, 3);
    yard.throwBall("p1", {0, 0, -5, 0, 0, 100});
    yard.host().updateBalls();
    EXPECT_EQ(yard.trail(), "p1:building ");
    // Without bounce the flight ends where it struck, and the height is not lifted back to the
    // ground.
    EXPECT_EQ(yard.prop("p1").z, -2);
}

TEST(HostBalls, PullAndASolidCellsBorder) {
    Throwing yard;
    // From the west cell into the solid middle one: put back on the border, x velocity halved and reversed.
    yard.place("p0", 250, 100, 100);
    // 250 + 20 = 270 would lie past the border at 256, inside the solid cell. The speed of 20
    // comes back as -10, and one tick of pull 1 leaves a vertical speed of -2.
    yard.throwBall("p0", {20, 0, 0, 1, 1, 100});
    yard.host().updateBalls();
    const BallSlot& ball = yard.host().balls[0];
    EXPECT_EQ(ball.x, 256);
    EXPECT_EQ(ball.column, 1);
    EXPECT_EQ(ball.velocityX, -10);
    EXPECT_EQ(ball.velocityZ, -2);
    // A bounce is not an ending, so endball must not have run.
    EXPECT_EQ(yard.trail(), "");

    // Without bounce the same flight ends against the building.
    yard.place("p1", 250, 100, 100);
    yard.throwBall("p1", {20, 0, 0, 0, 0, 100});
    yard.host().updateBalls();
    EXPECT_EQ(yard.trail(), "p1:building ");
}

TEST(HostBalls, HitsTheFirstOpenedActorThenThePlayer) {
    Throwing yard;
    // Both gulls get the same place and box, so only the order in which the cast was opened can
    // decide which one is hit.
    for (const char* name : {"ada", "bea"}) {
        FigureState& gull = yard.host().figure(name, true);
        gull.visible = true;
        gull.setName = yard.host().openSet->scriptName;
        gull.x = 140;
        gull.y = 128;
        gull.hitbox1 = 20;
        gull.hitbox2 = 10;
    }
    yard.place("p0", 100, 128, 0);
    yard.throwBall("p0", {20, 0, 0, 0, 1, 100});
    yard.host().updateBalls();
    EXPECT_EQ(yard.trail(), ""); // 100 -> 120 does not reach 130
    // 120 -> 140 passes the near edge of the box at 140 - 10 = 130. Only ada is reported, because
    // the first hit ends the flight.
    yard.host().updateBalls();
    EXPECT_EQ(yard.trail(), "p0:ada ");

    // Hiding one gull and giving the other an empty reach takes both out of the way, so the second
    // pebble can get through to the player. It moves 110 -> 130, within 128 ± 5.
    yard.host().figure("ada", true).visible = false;
    yard.host().figure("bea", true).hitbox2 = 0;
    yard.host().playerHitbox = {5, 5};
    yard.place("p1", 110, 128, 0); // the player stands at 128 with a reach of 5
    yard.throwBall("p1", {20, 0, 0, 0, 1, 100});
    yard.host().updateBalls();
    EXPECT_EQ(yard.trail(), "p0:ada p1:player ");
}

TEST(HostBalls, NoBallMovesTwiceWhenAnEndballHandlerTicksAndTheTableHoldsSixteen) {
    Throwing yard("handler endball(why)\nglobal trail\ntrail = trail & me & \":\" & why & \" \"\n@tick()\nendhandler\n");
    yard.place("p1", 0, 0, 50);
    // No frames at all, so this flight ends on the first update, and its endball handler calls
    // tick while that update is still going through the table.
    yard.throwBall("p0", {0, 0, 0, 0, 0, 0});
    yard.throwBall("p1", {1, 0, 0, 0, 0, 100});
    yard.host().updateBalls();
    EXPECT_EQ(yard.trail(), "p0:frames ");
    // The tick inside the handler and the outer update both come past this ball, yet it may move
    // by its speed of 1 only once.
    EXPECT_EQ(yard.host().balls[1].x, 1);
    EXPECT_FALSE(yard.host().balls[0].active);

    // The earlier ball of p1 is still flying and gets replaced by its new one, so these throws
    // fill exactly sixteen slots.
    for (int i = 0; i < 16; ++i) yard.throwBall("p" + std::to_string(i), {0, 0, 0, 0, 0, 100});
    EXPECT_EQ(yard.failureOfThrow("p16", {0, 0, 0, 0, 0, 100}), "8 host opcode 12007: ball table is full");
    yard.throwBall("p3", {0, 0, 0, 0, 0, 100}); // a new ball for a prop replaces its old one
    // "short" passes five numbers and "flag" a boolean in place of the pull; makeball does not
    // accept a boolean as an integer.
    for (const char* handler : {"short", "flag"})
        EXPECT_EQ(codedFailureOf([&] { yard.recorded->runBoot(handler); }),
                  "14 host opcode 12007: makeball requires a prop and six integers");
    yard.host().pauseBalls("all", true);
    yard.host().updateBalls();
    // A paused ball does not use up frames either: the count is still the 100 it was thrown with.
    EXPECT_EQ(yard.host().balls[5].framesLeft, 100);
    // Closing the shop takes its props away, so their balls must leave the table as well, even
    // while paused.
    yard.host().closeEntity("stones", ContextKind::shop);
    for (const BallSlot& slot : yard.host().balls) EXPECT_FALSE(slot.active);
}

} // namespace
} // namespace vorn::testing
