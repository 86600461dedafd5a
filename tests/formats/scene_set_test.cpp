/*
 * Builds scene set files, parses them with parseSceneSet, and checks the parsed tables, the
 * movement lookups and the error messages. A set is a container whose header names a star
 * register, a transition register and scripts by record position; each transition names the first
 * of its frames, and the parser works out where that run ends. The lookups then work on the parsed
 * set: findTransition picks a transition by standpoint and action, and standingView decodes a
 * picture for a standpoint. SetFixture is a minimal valid set for tests that change one detail,
 * while the movement test writes a fuller one with writeSetFile.
 */
#include "game/formats/frame_stream.hpp"
#include "game/formats/scene_set.hpp"
#include "tests/formats/picture_test_support.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/sample_pictures.hpp"
#include "tools/authoring/set_writer.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace vorn::testing;
using namespace vorn::authoring;

// A 1 × 4 literal frame whose pixels are all `value` (9 bytes).
Bytes smallFrame(std::uint8_t value) { return {1, 0, 4, 0, 0x04, value, value, value, value}; }

// A standing view is recognised by its size, so this picture must match the viewport of 512 × 264
// exactly. The frames of smallFrame can never be taken for one.
Bytes standingFrame(std::uint8_t value) {
    IndexedFrame picture;
    picture.width = setViewportWidth;
    picture.height = setViewportHeight;
    picture.pixels.assign(static_cast<std::size_t>(picture.width * picture.height), value);
    return encodeFrame(picture);
}

// A set laid out by record index: 0 header, 1 set script, 2 stars, 3 transitions, 4 scene
// script, 5 onward the frames.
struct SetFixture {
    SetHeaderFields header;
    std::vector<StarEntry> stars;
    // One move, from north to east in the only cell, with its frames starting at record 5. It also
    // gives the default standpoint below a transition to leave by, without which the set does not
    // open.
    std::vector<TransitionEntry> transitions{{{0, 0, facingNorth}, {0, 0, facingEast}, 5}};
    std::vector<Bytes> frames{smallFrame(1)};

    // The numbers here must agree with the slot order in file() and with the registers: one
    // transition announced and one stored, and one scene for the 1 × 1 grid. The scene's last
    // three values are its script record, its flag and its floor.
    SetFixture() {
        header.transitionCount = 1;
        header.scriptRecord = 1;
        header.starRegisterRecord = 2;
        header.transitionRegisterRecord = 3;
        header.defaultStandpoint = {0, 0, facingNorth};
        header.scriptName = "hall";
        header.scenes = {{0, 0, "Hall", 4, 1, 3}};
    }
    Bytes file() const {
        // Position in this list is the record number the header uses, so a slot added before the
        // frames would shift them away from 5.
        std::vector<Bytes> slots = {writeSetHeader(header), {7}, writeStarRegister(stars),
                                    writeTransitionRegister(transitions), {8}};
        slots.insert(slots.end(), frames.begin(), frames.end());
        return writeContainer(slots);
    }
    SceneSet open() const { return parseSceneSet(parseContainer(viewOf(file()))); }
    std::string failure() const {
        const Bytes bytes = file();
        return failureOf([&] { parseSceneSet(parseContainer(viewOf(bytes))); });
    }
};

TEST(SceneSet, SmallestSetOpens) {
    // The fixture has a single frame in the last slot, so the run is just {5}, and with nothing
    // after it the standing view is -1.
    const SceneSet set = SetFixture().open();
    EXPECT_EQ(set.columns, 1);
    EXPECT_EQ(set.scriptName, "hall");
    ASSERT_EQ(set.scenes.size(), 1u);
    EXPECT_EQ(set.scenes[0].name, "Hall");
    EXPECT_TRUE(set.scenes[0].flag);
    EXPECT_EQ(set.scenes[0].floor, 3);
    ASSERT_EQ(set.transitions.size(), 1u);
    EXPECT_EQ(set.transitions[0].frameRecords, (std::vector<std::uint32_t>{5}));
    EXPECT_EQ(set.transitions[0].standingViewRecord, -1);
}

TEST(SceneSet, FramesStopAtTheNextTransitionAndStandingViewsNeedFive) {
    SetFixture fixture;
    fixture.header.transitionCount = 2;
    // The first transition starts at slot 10 and the second at 12, so the first gets 10 and 11.
    // The second has no successor and runs to the last slot, 14. Slots 5 to 9 belong to neither.
    fixture.transitions = {{{0, 0, facingNorth}, {0, 0, facingEast}, 10}, {{0, 0, facingEast}, {0, 0, facingNorth}, 12}};
    fixture.frames.assign(10, smallFrame(2)); // slots 5..14
    SceneSet set = fixture.open();
    EXPECT_EQ(set.transitions[0].frameRecords, (std::vector<std::uint32_t>{10, 11}));
    EXPECT_EQ(set.transitions[1].frameRecords, (std::vector<std::uint32_t>{12, 13, 14}));

    // Five frames (5..9) and a 512 × 264 picture in slot 10.
    fixture.header.transitionCount = 1;
    fixture.transitions = {{{0, 0, facingNorth}, {0, 0, facingEast}, 5}};
    fixture.frames.assign(5, smallFrame(3));
    fixture.frames.push_back(standingFrame(9));
    set = fixture.open();
    // Slot 10 holds a frame as well, yet the run is five long: the picture after the fifth frame
    // is reported apart, as the standing view.
    EXPECT_EQ(set.transitions[0].frameRecords.size(), 5u);
    EXPECT_EQ(set.transitions[0].standingViewRecord, 10);

    // When slot 10 is the next transition's first frame it is not a standing view.
    fixture.header.transitionCount = 2;
    fixture.transitions.push_back({{0, 0, facingEast}, {0, 0, facingNorth}, 10});
    EXPECT_EQ(fixture.open().transitions[0].standingViewRecord, -1);

    // Four frames: none either; a picture of another size: none.
    fixture.header.transitionCount = 1;
    fixture.transitions.pop_back();
    // Dropping one small frame moves the large picture to slot 9 with only four frames ahead of
    // it, too few for a standing view.
    fixture.frames.erase(fixture.frames.begin());
    EXPECT_EQ(fixture.open().transitions[0].standingViewRecord, -1);
    fixture.frames = std::vector<Bytes>(5, smallFrame(3));
    // Five frames come first again, but the 300 zero bytes in slot 10 do not make a 512 × 264
    // picture.
    fixture.frames.push_back(Bytes(300, 0));
    EXPECT_EQ(fixture.open().transitions[0].standingViewRecord, -1);
}

TEST(SceneSet, StarsKeepOnlyCleanSecondaries) {
    SetFixture fixture;
    const auto entry = [&](NamedStar primary, std::optional<NamedStar> secondary) {
        StarEntry star;
        star.primary = std::move(primary);
        star.secondary = std::move(secondary);
        fixture.stars.push_back(std::move(star));
    };
    // Of the three secondaries only "door.in_2" is kept; the other two are dropped without failing
    // the set. Four primaries and one secondary make five stars, and a kept secondary follows its
    // primary, which puts "Window" at 2 and "Well" at 3. The primary of 17 letters stays as well.
    entry({"Door", 1, 2, 3, 4}, NamedStar{"door.in_2", 0, 0, 5, 0});
    entry({"Window", -1, -2, -3, -4}, NamedStar{"bad name", 1, 1, 1, 0});
    entry({"Well", 5, 6, 7, 8}, NamedStar{"origin", 0, 0, 0, 9});
    entry({std::string(17, 'x'), 0, 0, 0, 0}, std::nullopt);
    const SceneSet set = fixture.open();
    ASSERT_EQ(set.stars.size(), 5u);
    EXPECT_EQ(set.stars[0].name, "Door");
    EXPECT_EQ(set.stars[0].x, 1);
    EXPECT_EQ(set.stars[0].fourth, 4);
    EXPECT_EQ(set.stars[1].name, "door.in_2");
    EXPECT_EQ(set.stars[2].y, -2);
    // Star names are matched without regard to case: the file says "Well".
    EXPECT_EQ(findStar(set, "WELL"), &set.stars[3]);
    EXPECT_EQ(findStar(set, "origin"), nullptr);
    EXPECT_EQ(findStar(set, "bad name"), nullptr);
}

TEST(SceneSet, MovementFindsTurnsAndWalks) {
    AuthoredSet authored;
    authored.columns = 2;
    authored.rows = 1;
    authored.defaultStandpoint = {0, 0, facingNorth};
    authored.script = {1};
    authored.scenes = {{0, 0, "West", {2}, false, 0}, {1, 0, "East", {3}, false, 1}};
    authored.floorScripts = {{4}, {5}};
    authored.cameraSetBack = -40;
    authored.cameraHeight = 90;
    authored.palettes[0][0] = 0x112233;
    authored.palettes[1][5] = 0xA0B0C0;
    authored.palettes[2][255] = 0x000001;
    authored.stars = {{{"Gate", 10, 20, 30, 40}, std::nullopt}};
    const auto frames = [](std::uint8_t v, std::size_t n) { return std::vector<Bytes>(n, smallFrame(v)); };
    // The frame values 1 to 5 mark which transition a decoded picture came from. Only the fourth
    // has five frames and a standing view, and only the last leads to the south-facing standpoint,
    // which the checks on standingView depend on.
    authored.transitions = {
        {{0, 0, facingNorth}, {0, 0, facingWest}, frames(1, 2), {}},  // left turn
        {{0, 0, facingNorth}, {1, 0, facingNorth}, frames(2, 1), {}}, // an odd walk keeping the facing
        {{0, 0, facingNorth}, {0, 0, facingEast}, frames(3, 3), {}},  // right turn
        {{0, 0, facingEast}, {1, 0, facingEast}, frames(4, 5), standingFrame(44)},
        {{1, 0, facingEast}, {1, 0, facingSouth}, frames(5, 2), {}},
    };
    const Bytes file = writeSetFile(authored);
    const SceneSet set = parseSceneSet(parseContainer(viewOf(file)));
    // Floor 1 has the second floor script, which the writer places two records after the last
    // scene's script. Floor 2 was given none and reads as 0.
    EXPECT_EQ(set.floorScripts[1], set.scenes.back().scriptRecord + 2);
    EXPECT_EQ(set.floorScripts[2], 0u);
    EXPECT_EQ(set.cameraSetBack, -40);
    EXPECT_EQ(set.cameraHeight, 90);
    EXPECT_EQ(set.columns, 2);
    EXPECT_EQ(set.defaultStandpoint, (Standpoint{0, 0, facingNorth}));
    EXPECT_EQ(set.palettes[0][0], 0u); // black and white whatever the file says
    EXPECT_EQ(set.palettes[1][5], 0xA0B0C0u);
    EXPECT_EQ(set.palettes[2][255], 0xFFFFFFu);
    EXPECT_EQ(set.scenes[1].name, "East");
    EXPECT_EQ(set.scenes[1].floor, 1);
    ASSERT_EQ(set.stars.size(), 1u);
    EXPECT_EQ(set.stars[0].z, 30);
    EXPECT_EQ(set.transitions[3].standingViewRecord, static_cast<std::int64_t>(set.transitions[3].frameRecords.back()) + 1);

    EXPECT_EQ(findTransition(set, {0, 0, facingNorth}, turnRight), &set.transitions[2]); // (0 − 192) mod 256 = 64
    // North to west is (128 − 192) mod 256 = 192, three quarters of a circle clockwise, which
    // counts as a left turn.
    EXPECT_EQ(findTransition(set, {0, 0, facingNorth}, turnLeft), &set.transitions[0]);
    EXPECT_EQ(findTransition(set, {0, 0, facingNorth}, walkForward), &set.transitions[1]);
    EXPECT_EQ(findTransition(set, {0, 0, facingEast}, walkForward), &set.transitions[3]);
    EXPECT_EQ(findTransition(set, {0, 0, facingEast}, turnRight), nullptr); // turning never changes cell
    EXPECT_EQ(findTransition(set, {1, 0, facingEast}, walkForward), nullptr); // walking never turns in place
    EXPECT_EQ(findTransition(set, {1, 0, facingEast}, turnRight), &set.transitions[4]);
    // An unknown action throws, whereas a known action with no matching transition gives nullptr,
    // so callers can tell a wrong argument from a blocked way.
    EXPECT_EQ(failureOf([&] { findTransition(set, {0, 0, facingNorth}, 2); }), "invalid movement action");

    FrameBuffer view;
    // The picture comes from the transition that leaves this standpoint. The right turn that
    // arrives here ends in a frame of value 3, so reading 44 shows that the standing view is
    // preferred.
    standingView(set, {0, 0, facingEast}, view); // its own standing view record
    EXPECT_EQ(view.width, 512);
    EXPECT_EQ(view.pixels[0], 44);
    standingView(set, {1, 0, facingSouth}, view); // only a destination: the last frame
    EXPECT_EQ(view.width, 4);
    EXPECT_EQ(view.pixels[0], 5);
    EXPECT_EQ(view.pixels.size(), 4u); // emptied first: nothing of the larger view survives
    // No transition starts or ends at this standpoint, so there is neither a standing view nor a
    // last frame to fall back on.
    EXPECT_EQ(failureOf([&] { standingView(set, {1, 0, facingWest}, view); }), "no standing view for standpoint");
}

// A full circle is 256, so a quarter turn to the right adds 64: north at 192 plus 64 wraps to 0,
// which is east.
TEST(SceneSet, FacingAngles) {
    EXPECT_EQ(facingAngle(facingEast), 0);
    EXPECT_EQ(facingAngle(facingSouth), 64);
    EXPECT_EQ(facingAngle(facingWest), 128);
    EXPECT_EQ(facingAngle(facingNorth), 192);
    EXPECT_EQ(failureOf([] { facingAngle(5); }), "invalid facing");
    EXPECT_STREQ(facingName(facingWest), "west");
}

TEST(SceneSet, FailuresCarryTheirMessages) {
    // Each case spoils one thing in a set that otherwise opens. Some reuse records of the wrong
    // type: record 1 is a one-byte script, too short for a star register. The scene table case
    // raises the columns and the count together, 2 × 1 = 2, so that the count check passes and the
    // missing second entry is what fails.
    const struct {
        const char* what;
        std::function<void(SetFixture&)> change;
        const char* message;
    } cases[] = {
        {"version 2", [](SetFixture& f) { f.header.version = 2; }, "only v1 SET supported"},
        {"no columns", [](SetFixture& f) { f.header.columns = 0; }, "invalid scene grid"},
        {"257 rows", [](SetFixture& f) { f.header.rows = 257; }, "invalid scene grid"},
        {"viewport", [](SetFixture& f) { f.header.viewportHeight = 265; }, "unsupported scene viewport"},
        {"set script missing", [](SetFixture& f) { f.header.scriptRecord = 40; }, "invalid container reference"},
        {"floor script missing", [](SetFixture& f) { f.header.floorScripts[31] = 40; }, "invalid container reference"},
        {"star register short", [](SetFixture& f) { f.header.starRegisterRecord = 1; }, "truncated scene star register"},
        {"star count too big", [](SetFixture& f) { f.header.starRegisterRecord = 3; }, "truncated scene star register"},
        {"empty primary name", [](SetFixture& f) { f.stars = {{{"", 0, 0, 0, 0}, std::nullopt}}; }, "invalid primary scene star name"},
        {"scene count", [](SetFixture& f) { f.header.sceneCount = 2; }, "scene count differs from grid"},
        {"scene table short", [](SetFixture& f) { f.header.columns = 2; f.header.sceneCount = 2; }, "truncated scene table"},
        {"floor 32", [](SetFixture& f) { f.header.scenes[0].floor = 32; }, "scene floor index outside register"},
        {"cell outside", [](SetFixture& f) { f.header.scenes[0].column = 1; }, "scene cell outside grid"},
        {"scene script missing", [](SetFixture& f) { f.header.scenes[0].scriptRecord = 40; }, "invalid container reference"},
        {"no transitions", [](SetFixture& f) { f.header.transitionCount = 0; f.transitions.clear(); }, "transition register count mismatch"},
        {"count differs", [](SetFixture& f) { f.header.transitionCount = 2; }, "transition register count mismatch"},
        {"facing 5", [](SetFixture& f) { f.transitions[0].to.facing = 5; }, "invalid facing"},
        {"no frames", [](SetFixture& f) { f.transitions[0].firstFrameRecord = 6; }, "transition has no frames"},
        {"short frame", [](SetFixture& f) { f.frames = {Bytes(7, 1)}; }, "transition has no frames"},
        {"default unreachable", [](SetFixture& f) { f.header.defaultStandpoint.facing = facingSouth; }, "default standpoint has no transition"},
    };
    // Shows that the untouched fixture opens, so the errors below come from the changes.
    EXPECT_EQ(SetFixture().failure(), "no error");
    for (const auto& c : cases) {
        // A new fixture for each case keeps the changes from adding up.
        SetFixture fixture;
        c.change(fixture);
        EXPECT_EQ(fixture.failure(), c.message) << c.what;
    }
}

} // namespace
} // namespace vorn
