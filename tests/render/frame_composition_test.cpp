// Composing the world picture from the host: what is shown, in which order and colours, the
// skip rules and messages, the hit regions, and the choice of a pose's frame.

#include "game/render/frame_hits.hpp"
#include "game/render/game_frame.hpp"
#include "tests/support/render_world.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn::testing {
namespace {

// Leaves out the optional second argument and takes default restoration settings, so each expected
// colour and region below holds for those settings only.
GameFrame compose(const GameHost& host) { return composeGameFrame(host, nullptr, RestorationSettings{}); }

// Turns the outcome into text, so that a test can compare the exact message. The composed frame is
// dropped; a host that composes without throwing gives "no failure".
std::string failureOf(const GameHost& host) {
    try {
        compose(host);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no failure";
}

// Pixels lie row by row, 512 to a row: (50, 330) is index 330 × 512 + 50 = 169010. Keep x within
// 0..511, as a larger x reads from the next row.
std::uint32_t pixelAt(const GameFrame& frame, int x, int y) { return frame.pixels[static_cast<std::size_t>(y * 512 + x)]; }

TEST(FrameComposition, NothingOpenIsBlackWithoutRegions) {
    RenderWorld world;
    world.place("crate", 10, 10, 0); // a flat prop needs the stage shown
    const GameFrame frame = compose(world.host());
    EXPECT_EQ(frame.width, 512);
    EXPECT_EQ(frame.height, 384);
    for (const std::uint32_t pixel : frame.pixels) ASSERT_EQ(pixel, 0u);
    EXPECT_TRUE(frame.regions.empty());
}

TEST(FrameComposition, FlatBackdropButtonsAndPaletteOverrides) {
    RenderWorld world;
    world.openStage();
    world.host().textItems["panel"] = {TextItem{"hello", 5, 6, 0, 0}};
    // The frame is a result of its own, not a view of the host, so each change to the host below
    // is followed by a new composition.
    GameFrame frame = compose(world.host());
    const Palette stage = renderPalette(0x40);
    EXPECT_EQ(pixelAt(frame, 0, 0), stage[panelColour]);
    EXPECT_EQ(pixelAt(frame, 50, 330), stage[buttonColour]);
    ASSERT_EQ(frame.regions.size(), 2u);
    EXPECT_EQ(frame.regions[0].kind, "button");
    EXPECT_EQ(frame.regions[0].name, "look");
    EXPECT_EQ(frame.regions[1].name, "quit");
    // A text item comes out as an overlay and adds no region, which is why the region count above
    // is just the two buttons.
    ASSERT_EQ(frame.overlays.size(), 1u);
    EXPECT_EQ(frame.overlays[0].text, "hello");

    // Property 30000 + n replaces palette entry n, and its value reaches the pixel unchanged as
    // 0xRRGGBB.
    world.host().properties[30000 + panelColour] = makeInteger(0x123456);
    frame = compose(world.host());
    EXPECT_EQ(pixelAt(frame, 0, 0), 0x123456u);

    // A flat without a backdrop gives neither pixels nor buttons.
    world.host().currentFlat = "bare";
    frame = compose(world.host());
    EXPECT_TRUE(frame.regions.empty());
    EXPECT_EQ(pixelAt(frame, 0, 0), 0u);
}

TEST(FrameComposition, SetViewUsesSetColoursAndStageColoursAbove127) {
    RenderWorld world;
    world.openSet();
    world.openStage();
    world.host().properties[30000 + skyColour] = makeInteger(0x010203);
    const GameFrame frame = compose(world.host());
    EXPECT_EQ(pixelAt(frame, 0, 0), 0x010203u);                           // override, through the set view
    EXPECT_EQ(pixelAt(frame, 0, 200), renderPalette(0)[quayColour]);        // set palette below 128
    EXPECT_EQ(pixelAt(frame, 0, 350), renderPalette(0x40)[panelColour]);    // stage palette from 128
    EXPECT_EQ(pixelAt(frame, 320, 100), renderPalette(0)[pillarColour]);
}

TEST(FrameComposition, DepthDecidesOrderAndScenery) {
    RenderWorld world;
    world.openSet();
    world.stand("ann", 310, 0);   // near, big, in front of the pillar
    world.stand("bob", 620, 168); // farther, at screen x 340, partly behind the pillar
    const GameFrame frame = compose(world.host());
    ASSERT_EQ(frame.regions.size(), 2u);
    EXPECT_EQ(frame.regions[0].name, "bob"); // far ones first
    EXPECT_EQ(frame.regions[1].name, "ann");
    EXPECT_EQ(frame.regions[1].kind, "actor");
    // Ann: 12 × 24 drawn 38 × 77, feet at (256, 232).
    const FrameRegion& ann = frame.regions[1];
    // The sprite's origin is column 6 of 12, so the box starts 6 × 38 / 12 = 19 columns left of
    // the feet, at 237. Multiplying first matters in whole numbers: 38 / 12 × 6 would give 18.
    EXPECT_EQ(ann.left, 256 - 6 * 38 / 12);
    EXPECT_EQ(ann.bottom, 232);
    EXPECT_EQ(ann.right - ann.left, 38);
    // Bob (drawn 19 × 38 from x 331) stands partly behind the pillar (columns 300..339).
    const FrameRegion& bob = frame.regions[0];
    EXPECT_EQ(bob.left, 331);
    // Both probes use the middle row of Bob's box and differ only in column: 335 lies behind the
    // pillar, 345 is past its last column 339, and both are inside the box 331..349.
    const std::int32_t hiddenY = (bob.top + bob.bottom) / 2;
    const WorldHit behind = worldHitAt(frame, world.host(), 335, hiddenY);
    EXPECT_EQ(behind.kind, "scene");
    EXPECT_EQ(behind.name, "quay");
    EXPECT_EQ(pixelAt(frame, 335, hiddenY), renderPalette(0)[pillarColour]);
    const WorldHit seen = worldHitAt(frame, world.host(), 345, hiddenY);
    EXPECT_EQ(seen.kind, "actor");
    EXPECT_EQ(seen.name, "bob");
    const WorldHit below = worldHitAt(frame, world.host(), 10, 300);
    EXPECT_EQ(below.kind, "flat");
    // Column 512 is the first one outside the picture and must give "none", not the flat.
    EXPECT_EQ(worldHitAt(frame, world.host(), 512, 10).kind, "none");
}

TEST(FrameComposition, DepthBelow32IsNotDrawn) {
    RenderWorld world;
    world.openSet();
    // Raised to the camera's height, so that even a very near figure reaches into the view.
    world.stand("ann", 31, 0).z = 100;
    // The near limit is inclusive: depth 31 gives no region, 32 gives one.
    EXPECT_TRUE(compose(world.host()).regions.empty());
    world.stand("ann", 32, 0).z = 100;
    EXPECT_EQ(compose(world.host()).regions.size(), 1u);
    // Too far (near offset − bias + depth above 1536), and a bias that brings it back.
    FigureState& ann = world.stand("ann", 1600, 0);
    EXPECT_TRUE(compose(world.host()).regions.empty());
    // The bias is subtracted: 1600 − 200 leaves 1400 plus the near offset, which is back within
    // 1536.
    ann.depthBias = 200;
    EXPECT_EQ(compose(world.host()).regions.size(), 1u);
    // A scale of zero leaves the figure out without an error, though its depth is now accepted.
    ann.scale = 0;
    EXPECT_TRUE(compose(world.host()).regions.empty());
}

TEST(FrameComposition, SkipRulesAndMessages) {
    RenderWorld world;
    world.openSet();
    FigureState& ann = world.stand("ann", 310, 0);
    ann.setName = "elsewhere";
    EXPECT_TRUE(compose(world.host()).regions.empty()); // another set's actor
    // The owner text is resource, colon, template. An unknown second part gives the template
    // message, an unknown first part the resource message.
    ann.owner = FigureOwner::fromText("crew:nobody");
    EXPECT_EQ(failureOf(world.host()), "visible entity template missing: ann"); // fails before the set check
    ann.owner = FigureOwner::fromText("gone:ann");
    EXPECT_EQ(failureOf(world.host()), "visible entity resource missing: ann");
    ann.owner = FigureOwner::fromText("crew:ann");
    // The capitals must still match the open set; otherwise the figure would be skipped and the
    // count below would be 0.
    ann.setName = "HARBOUR";
    ann.pose = "dance";
    EXPECT_EQ(failureOf(world.host()), "visible entity pose missing: ann/dance");
    ann.pose = "Stand";
    EXPECT_EQ(compose(world.host()).regions.size(), 1u);
    // Visibility is tested before the pose: the same bad pose that failed above now goes
    // unnoticed. Ann stays hidden from here on, so the later failures cannot come from her.
    ann.visible = false;
    ann.pose = "dance";
    EXPECT_EQ(failureOf(world.host()), "no failure");

    // The property has no default: a missing entry is an error, while a false one gives a black
    // picture.
    world.host().properties.erase(16007);
    EXPECT_EQ(failureOf(world.host()), "invalid map<K, T> key");
    world.host().properties[16007] = makeBoolean(false);
    EXPECT_EQ(pixelAt(compose(world.host()), 0, 0), 0u);
    world.host().properties[16007] = makeBoolean(true);
    world.host().standpoint.facing = 5;
    EXPECT_EQ(failureOf(world.host()), "invalid camera facing");
}

TEST(FrameComposition, FlatPropsOfOneLayerDrawInTableOrder) {
    RenderWorld world;
    world.openStage();
    world.place("lamp", 100, 100, 3);
    world.place("crate", 104, 104, 3);
    GameFrame frame = compose(world.host());
    ASSERT_EQ(frame.regions.size(), 4u); // two buttons, then the props
    EXPECT_EQ(frame.regions[2].name, "crate"); // table order is by name
    EXPECT_EQ(frame.regions[3].name, "lamp");
    // Where regions overlap, the one drawn last wins. (106, 106) lies in both props and goes to
    // the lamp; (110, 110) lies only in the crate.
    EXPECT_EQ(regionAt(frame, 106, 106)->name, "lamp");
    EXPECT_EQ(regionAt(frame, 110, 110)->name, "crate");
    EXPECT_EQ(pixelAt(frame, 106, 106), renderPalette(0x40)[lampColour]);
    // A larger layer is farther and drawn first.
    world.host().figure("lamp", false).distance = 9;
    frame = compose(world.host());
    EXPECT_EQ(regionAt(frame, 106, 106)->name, "crate");
}

TEST(FrameComposition, RegionAtHonoursMasksAndBounds) {
    GameFrame frame;
    // An empty mask makes the whole box solid. The ring's mask has a hole at x 1, through which
    // the button is found.
    frame.regions.push_back({"button", "under", 0, 0, 10, 10, {}});
    frame.regions.push_back({"prop", "ring", 0, 0, 3, 1, {1, 0, 1}});
    EXPECT_EQ(regionAt(frame, 0, 0)->name, "ring");
    EXPECT_EQ(regionAt(frame, 1, 0)->name, "under");
    EXPECT_EQ(regionAt(frame, 2, 0)->name, "ring");
    // Right edges are exclusive: a box from 0 to 10 covers x 0..9.
    EXPECT_EQ(regionAt(frame, 10, 0), nullptr);
    EXPECT_EQ(regionAt(frame, -1, 0), nullptr);
    EXPECT_EQ(regionAt(frame, 0, 384), nullptr);
}

// The sprite record serves as a label, so a test can tell which frame was chosen.
PoseFrame frameOf(std::int32_t step, std::int32_t angle, std::uint32_t sprite) {
    PoseFrame frame;
    frame.step = step;
    frame.viewAngle = angle;
    frame.spriteRecord = sprite;
    return frame;
}

TEST(PoseFrames, ByViewAngleFollowsStepAndBearing) {
    ResourcePose pose;
    // The animation step picks a play-list entry, that entry picks the frames with the same step,
    // and the nearest view angle decides among those. Facing 60 is 4 from 64 and 60 from 0, hence
    // record 2.
    pose.playList = {0, 1};
    pose.frames = SharedList<PoseFrame>(std::vector<PoseFrame>{frameOf(0, 0, 1), frameOf(0, 64, 2), frameOf(0, 128, 3),
                                                                frameOf(1, 0, 4), frameOf(1, 128, 5)});
    FigureState state;
    state.facing = 60;
    EXPECT_EQ(choosePoseFrame(pose, state, nullptr, true)->spriteRecord, 2u);
    state.animStep = 1;
    EXPECT_EQ(choosePoseFrame(pose, state, nullptr, true)->spriteRecord, 4u); // 0 and 128 are 60 and 68 away
    // A camera due east of the figure: bearing 0; due south: 64, so facing 60 looks at 252.
    GameFrame::Camera camera;
    camera.x = 100;
    camera.y = 0;
    state.animStep = 0;
    EXPECT_EQ(choosePoseFrame(pose, state, &camera, true)->spriteRecord, 2u);
    camera.x = 0;
    camera.y = 100;
    // Angles run round a circle of 256, so 252 is 4 away from 0. Without the wrap, 128 would be
    // nearest and record 3 would be chosen.
    EXPECT_EQ(choosePoseFrame(pose, state, &camera, true)->spriteRecord, 1u);
    // No frame has step 7, so the result is empty instead of a frame from some other step.
    pose.playList = {7};
    EXPECT_FALSE(choosePoseFrame(pose, state, nullptr, true).has_value());
}

TEST(PoseFrames, ByFacingCyclesFramesOfTheNearestAngle) {
    ResourcePose pose;
    pose.frames = SharedList<PoseFrame>(std::vector<PoseFrame>{frameOf(0, 0, 1), frameOf(0, 128, 2), frameOf(0, 128, 3),
                                                                frameOf(0, 128, 4)});
    FigureState state;
    // The angle is chosen first: 128 is 8 away, 0 is 120 away. Step and play-list then count only
    // within the three frames at 128.
    state.facing = 120;
    state.animStep = 4;
    EXPECT_EQ(choosePoseFrame(pose, state, nullptr, false)->spriteRecord, 3u); // 4 mod 3 = 1
    pose.playList = {2, 0};
    state.animStep = 2;
    EXPECT_EQ(choosePoseFrame(pose, state, nullptr, false)->spriteRecord, 4u); // play-list[0] = 2
    // Entry 5 lies beyond the three frames at this angle, which rules out the whole list, not just
    // that entry.
    pose.playList = {2, 5};
    EXPECT_EQ(choosePoseFrame(pose, state, nullptr, false)->spriteRecord, 4u); // unusable list: 2 mod 3
    // Angle 0 has a single frame, so the list is unusable here too and 2 mod 1 = 0 picks it.
    state.facing = 10;
    EXPECT_EQ(choosePoseFrame(pose, state, nullptr, false)->spriteRecord, 1u);
}

TEST(PropCover, FlatPropsCoverTextsOnTheFlat) {
    RenderWorld world;
    world.openStage();
    // The cover rule has to be installed before pruning, since pruning relies on it to know which
    // texts the props hide.
    installPropCover(world.host());
    world.place("crate", 100, 100, 0);
    world.host().textItems["panel"] = {TextItem{"under", 102, 103, 0, 0}, TextItem{"free", 300, 50, 0, 0}};
    world.host().changedProps = {"crate"};
    // No frame is composed here: the covered text leaves the host's own list. The text at (102,
    // 103) lies under the crate placed at (100, 100), while the one at (300, 50) is clear of it.
    world.host().pruneTextItems();
    ASSERT_EQ(world.host().textItems["panel"].size(), 1u);
    EXPECT_EQ(world.host().textItems["panel"][0].text, "free");
}

} // namespace
} // namespace vorn::testing
