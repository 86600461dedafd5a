// The living world's costs.
//
// - BM_WorldTick: one `updateTick` of a host with 50 actors walking, 16 balls flying through
//   an open set with visible actors to test for hits, and 100 pending timers, against
//   BM_CopyFrame, memcpy of one 512 × 384 picture: a tick's cost in picture copies.
// - BM_PlayerWalk: one picture of the player walking forward (frame decode into the motion
//   picture, camera, the motion-step request, the tick without delay), measured over a
//   five-picture walk and the return by scene name, against BM_DecodeWalk, decoding the
//   same five pictures into a frame buffer.

#include "bench/ratio_reporter.hpp"
#include "game/formats/frame_stream.hpp"
#include "game/host/game_host.hpp"
#include "tests/support/fixture_game.hpp"
#include "tests/support/fixture_set.hpp"
#include "tools/authoring/sample_pictures.hpp"

#include <cstring>
#include <memory>

namespace {

using vorn::testing::FixtureGame;
using vorn::testing::FixtureItem;

constexpr int walkerCount = 50;
constexpr int ballCount = 16;
constexpr int timerCount = 100;
constexpr int picturesPerWalk = 5;

void ignoreMedia(const vorn::GameHost::Media&) {}

// Two scenes joined by a walk east with real pictures.
std::vector<std::uint8_t> walkingSet() {
    vorn::authoring::AuthoredSet set;
    set.columns = 2;
    set.rows = 1;
    set.cameraSetBack = 100;
    set.defaultStandpoint = {0, 0, vorn::facingEast};
    set.script = vorn::authoring::assembleScript("handler openset()\nendhandler\n");
    set.scriptName = "Yard";
    set.scenes = {{0, 0, "West", vorn::authoring::assembleScript("handler openscene()\nendhandler\n"), false, 0},
                  {1, 0, "East", vorn::authoring::assembleScript("handler openscene()\nendhandler\n"), false, 0}};
    const auto pictures = vorn::authoring::makeWalkSequence(vorn::setViewportWidth, vorn::setViewportHeight, 7,
                                                            picturesPerWalk);
    vorn::authoring::AuthoredTransition walk{{0, 0, vorn::facingEast}, {1, 0, vorn::facingEast}, {}, {}};
    walk.frames = vorn::authoring::encodeFrameSequence(pictures);
    set.transitions.push_back(walk);
    return vorn::authoring::writeSetFile(set);
}

const FixtureGame& world() {
    static const std::unique_ptr<FixtureGame> game = [] {
        auto made = std::make_unique<FixtureGame>();
        std::vector<FixtureItem> walkers;
        for (int i = 0; i < walkerCount; ++i) walkers.push_back({"walker" + std::to_string(i), ""});
        std::vector<FixtureItem> stones;
        for (int i = 0; i < ballCount; ++i) stones.push_back({"stone" + std::to_string(i), ""});
        made->cast("crew.cst", "Crew", "", walkers);
        made->shop("stones.shp", "Stones", "", stones);
        made->file("DATA/yard.set", walkingSet());
        made->boot("handler boot()\n@opencastfile(\"crew.cst\")\n@openshopfile(\"stones.shp\")\n"
                   "@opensetfile(\"yard.set\")\nendhandler\n");
        return made;
    }();
    return *game;
}

// Far targets and long flights, renewed when one ends, so every tick does the full work.
void keepBusy(vorn::GameHost& host) {
    if (host.motions.size() < walkerCount)
        for (int i = 0; i < walkerCount; ++i) {
            vorn::FigureState& walker = host.figure("walker" + std::to_string(i), true);
            walker.visible = true;
            walker.setName = host.openSet->scriptName;
            walker.hitbox1 = walker.hitbox2 = 10;
            walker.x = walker.y = 0;
            walker.z = 20000; // high above every ball
            host.walkToStar(walker, {30000, 30000, 20000}, "far");
        }
    for (int i = 0; i < ballCount; ++i)
        if (!host.balls[static_cast<std::size_t>(i)].active) {
            vorn::FigureState& stone = host.figure("stone" + std::to_string(i), false);
            stone.x = 100;
            stone.y = 100 + i;
            stone.z = 100;
            host.startBall(stone.name, {1, 0, 0, 0, 1, 30000});
        }
}

void BM_CopyFrame(benchmark::State& state) {
    std::vector<std::uint8_t> from(512 * 384, 7), to(512 * 384);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyFrame);

void BM_WorldTick(benchmark::State& state) {
    vorn::GameHost host(world().folder(), ignoreMedia);
    host.boot();
    for (int i = 0; i < timerCount; ++i) host.setTimer("actor", "walker" + std::to_string(i), "ring", 1000000000);
    keepBusy(host);
    for (auto _ : state) {
        host.updateTick(true);
        keepBusy(host);
    }
}
BENCHMARK(BM_WorldTick);

void BM_DecodeWalk(benchmark::State& state) {
    const vorn::SceneSet set = vorn::openSceneSet(world().folder() / "DATA" / "yard.set");
    const vorn::Transition& walk = set.transitions.at(0);
    for (auto _ : state) {
        vorn::FrameBuffer buffer;
        for (std::uint32_t record : walk.frameRecords) vorn::decodeFrame(buffer, set.container.record(record));
        benchmark::DoNotOptimize(buffer.pixels.data());
    }
    state.SetItemsProcessed(state.iterations() * picturesPerWalk);
}
BENCHMARK(BM_DecodeWalk)->Unit(benchmark::kMicrosecond);

void BM_PlayerWalk(benchmark::State& state) {
    vorn::GameHost host(world().folder(), ignoreMedia);
    host.boot();
    for (auto _ : state) {
        host.moveToScene("forward");
        host.moveToScene("west");
    }
    state.SetItemsProcessed(state.iterations() * picturesPerWalk);
}
BENCHMARK(BM_PlayerWalk)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return vorn::bench::runWithRatios(argc, argv,
                                      {{"BM_WorldTick", "BM_CopyFrame"}, {"BM_PlayerWalk", "BM_DecodeWalk"}});
}
