// The cost of checkpoints.
//
// - BM_Save<Game>: saveGame of the game's state to a file (encode, temporary file, flush to
//   the disk, replace), against BM_WriteFile<Game>, writing the same number of bytes to a file
//   with a plain stream (no flush to the disk).
// - BM_Open<Game>: GameHost::loadGame of that file (read, check, build a fresh host, reopen
//   every entity, take the state over), against BM_ReadFile<Game>, reading the same file.
// - BM_Encode<Game>: the body alone, against BM_Copy<Game>, a memcpy of the same bytes.
// Games: Small, a booted fixture game (a cast, a shop, a stage, a set, a timer); FiftyCasts,
// the same with 50 open casts of 10 actors each.
// Freed memory stays with the allocator between repetitions (bench/steady_heap.hpp).

#include "bench/ratio_reporter.hpp"
#include "bench/steady_heap.hpp"
#include "game/checkpoint/checkpoint_file.hpp"
#include "shared/whole_file.hpp"
#include "tests/support/fixture_game.hpp"
#include "tests/support/fixture_set.hpp"

#include <cstring>
#include <fstream>
#include <memory>

namespace {

using namespace vorn;
using namespace vorn::testing;

struct BenchGame {
    FixtureGame game;
    TempFolder saves;
    std::unique_ptr<GameHost> host;
    std::filesystem::path path;
    std::vector<std::uint8_t> file;

    explicit BenchGame(int casts) {
        FixtureSetLayout harbour;
        harbour.scenes = {{"West", ""}, {"East", ""}};
        std::string boot = "handler boot()\n@opencastfile(\"crew.cst\")\n@openshopfile(\"goods.shp\")\n"
                           "@openstagefile(\"town.stg\")\n@opensetfile(\"harbour.set\")\n"
                           "@settimer(\"actor\", \"ann\", \"ring\", 5)\n";
        for (int c = 0; c < casts; ++c) {
            const std::string name = "cast" + std::to_string(c);
            boot += "@opencastfile(\"" + name + ".cst\")\n";
            std::vector<FixtureItem> actors;
            for (int a = 0; a < 10; ++a) actors.push_back({name + "actor" + std::to_string(a), "handler look()\nendhandler\n"});
            game.cast(name + ".cst", name, "", actors);
        }
        game.boot(boot + "endhandler\n");
        game.cast("crew.cst", "Crew", "", {{"Ann", ""}, {"Bob", ""}});
        game.shop("goods.shp", "Goods", "", {{"Rock", ""}});
        game.stage("town.stg", "Town", "", {{"Quayside", ""}});
        game.file("DATA/harbour.set", writeFixtureSet(harbour));
        host = std::make_unique<GameHost>(game.folder(), [](const GameHost::Media&) {});
        host->boot();
        path = saves / "bench.vornsave";
        saveGame(*host, path);
        file = encodeCheckpoint(*host);
    }
};

template <int Casts> BenchGame& benchGame() {
    static BenchGame game(Casts);
    return game;
}

template <int Casts> void BM_Save(benchmark::State& state) {
    BenchGame& game = benchGame<Casts>();
    for (auto _ : state) saveGame(*game.host, game.path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * game.file.size()));
}

template <int Casts> void BM_WriteFile(benchmark::State& state) {
    BenchGame& game = benchGame<Casts>();
    const std::filesystem::path plain = game.saves / "plain.bin";
    for (auto _ : state)
        std::ofstream(plain, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(game.file.data()), static_cast<std::streamsize>(game.file.size()));
}

template <int Casts> void BM_Open(benchmark::State& state) {
    BenchGame& game = benchGame<Casts>();
    for (auto _ : state) game.host->loadGame(game.path);
}

template <int Casts> void BM_ReadFile(benchmark::State& state) {
    BenchGame& game = benchGame<Casts>();
    for (auto _ : state) benchmark::DoNotOptimize(readWholeFile(game.path, "cannot read").size());
}

template <int Casts> void BM_Encode(benchmark::State& state) {
    BenchGame& game = benchGame<Casts>();
    for (auto _ : state) benchmark::DoNotOptimize(encodeCheckpoint(*game.host).size());
}

template <int Casts> void BM_Copy(benchmark::State& state) {
    BenchGame& game = benchGame<Casts>();
    std::vector<std::uint8_t> copy(game.file.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), game.file.data(), copy.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_WriteFile<0>)->Name("BM_WriteFileSmall");
BENCHMARK(BM_Save<0>)->Name("BM_SaveSmall");
BENCHMARK(BM_ReadFile<0>)->Name("BM_ReadFileSmall");
BENCHMARK(BM_Open<0>)->Name("BM_OpenSmall");
BENCHMARK(BM_Copy<0>)->Name("BM_CopySmall");
BENCHMARK(BM_Encode<0>)->Name("BM_EncodeSmall");
BENCHMARK(BM_WriteFile<50>)->Name("BM_WriteFileFiftyCasts");
BENCHMARK(BM_Save<50>)->Name("BM_SaveFiftyCasts");
BENCHMARK(BM_ReadFile<50>)->Name("BM_ReadFileFiftyCasts");
BENCHMARK(BM_Open<50>)->Name("BM_OpenFiftyCasts");
BENCHMARK(BM_Copy<50>)->Name("BM_CopyFiftyCasts");
BENCHMARK(BM_Encode<50>)->Name("BM_EncodeFiftyCasts");

} // namespace

int main(int argc, char** argv) {
    vorn::bench::keepFreedMemory();
    return vorn::bench::runWithRatios(argc, argv,
                                      {{"BM_SaveSmall", "BM_WriteFileSmall"},
                                       {"BM_OpenSmall", "BM_ReadFileSmall"},
                                       {"BM_EncodeSmall", "BM_CopySmall"},
                                       {"BM_SaveFiftyCasts", "BM_WriteFileFiftyCasts"},
                                       {"BM_OpenFiftyCasts", "BM_ReadFileFiftyCasts"},
                                       {"BM_EncodeFiftyCasts", "BM_CopyFiftyCasts"}});
}
