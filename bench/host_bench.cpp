// The game host's costs.
//
// - BM_BootTwentyCasts: constructing the host on a game folder of 20 casts with 20 actors
//   each and booting it (index the folder, compile the boot script, open every cast,
//   compile its scripts and announce "opencast" and each "openactor"), against
//   BM_ReadGameFiles, reading the same files into memory. Target: within 2x. The host's
//   destruction is left out; BM_BootAndCloseTwentyCasts times it too. BM_BootPerReading
//   times the two in turns within one run and reports their ratio as "boot_per_read", which
//   the machine's drift between the two separate runs does not move.
// - BM_RoutedMessage: one message to an actor through the host's router (recipient look-up,
//   call stack, the containment climb), against BM_DirectCall, ScriptVM::call of the same
//   handler of the same program. Target: within 1.3x. BM_PingPong: messages from one actor's
//   handler to another's, in messages per second.
// Freed memory stays with the allocator between repetitions (bench/steady_heap.hpp).

#include "bench/ratio_reporter.hpp"
#include "bench/steady_heap.hpp"
#include "shared/whole_file.hpp"
#include "game/host/game_host.hpp"
#include "tests/support/fixture_game.hpp"

#include <chrono>
#include <memory>

namespace {

using vorn::testing::FixtureGame;
using vorn::testing::FixtureItem;

constexpr int castCount = 20;
constexpr int actorsPerCast = 20;

const FixtureGame& twentyCasts() {
    static const std::unique_ptr<FixtureGame> game = [] {
        auto made = std::make_unique<FixtureGame>();
        std::string boot = "handler boot()\n";
        for (int c = 0; c < castCount; ++c) {
            const std::string cast = "cast" + std::to_string(c);
            boot += "@opencastfile(\"" + cast + ".cst\")\n";
            std::vector<FixtureItem> actors;
            for (int a = 0; a < actorsPerCast; ++a) {
                std::string script = "handler openactor()\nglobal count\ncount = count + 1\nendhandler\n"
                                     "handler pong(n)\nreturn n + 1\nendhandler\n";
                // The last actor plays a rally with the one before it (BM_PingPong).
                if (c == castCount - 1 && a == actorsPerCast - 1)
                    script += "handler volley(n, times)\nlocal i\nfor i = 1 to times\nn = @20084(\"" + cast + "actor" +
                              std::to_string(a - 1) + "\", pong(n))\nendfor\nreturn n\nendhandler\n";
                actors.push_back({cast + "actor" + std::to_string(a), script});
            }
            made->cast(cast + ".cst", cast, "handler opencast()\nendhandler\n", actors);
        }
        made->boot(boot + "endhandler\n");
        return made;
    }();
    return *game;
}

void ignoreMedia(const vorn::GameHost::Media&) {}

// Every file of the game read into memory; the bytes read.
std::size_t readGameFiles(const FixtureGame& game) {
    std::size_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game.folder()))
        if (entry.is_regular_file()) bytes += vorn::readWholeFile(entry.path(), "cannot read").size();
    return bytes;
}

void BM_ReadGameFiles(benchmark::State& state) {
    const FixtureGame& game = twentyCasts();
    for (auto _ : state) benchmark::DoNotOptimize(readGameFiles(game));
}
BENCHMARK(BM_ReadGameFiles)->Unit(benchmark::kMillisecond);

void BM_BootTwentyCasts(benchmark::State& state) {
    const FixtureGame& game = twentyCasts();
    for (auto _ : state) {
        auto host = std::make_unique<vorn::GameHost>(game.folder(), ignoreMedia);
        host->boot();
        benchmark::DoNotOptimize(host->actorNames.size());
        // Closing the game is not part of starting it.
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BootTwentyCasts)->Unit(benchmark::kMillisecond);

// The boot and the reading side by side: each iteration reads the files and boots, in turns
// first one and then the other, each timed by the steady clock, and the figure is the ratio
// of the two sums. The machine's speed drifts between the two separate benchmarks above by
// several percent; here both are timed under the same drift, and each follows the other as
// often as it follows the host's destruction.
void BM_BootPerReading(benchmark::State& state) {
    const FixtureGame& game = twentyCasts();
    using Clock = std::chrono::steady_clock;
    Clock::duration reading{};
    Clock::duration booting{};
    const auto read = [&] {
        const Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(readGameFiles(game));
        reading += Clock::now() - start;
    };
    std::unique_ptr<vorn::GameHost> host;
    const auto boot = [&] {
        const Clock::time_point start = Clock::now();
        host = std::make_unique<vorn::GameHost>(game.folder(), ignoreMedia);
        host->boot();
        benchmark::DoNotOptimize(host->actorNames.size());
        booting += Clock::now() - start;
    };
    bool readFirst = true;
    for (auto _ : state) {
        if (readFirst) {
            read();
            boot();
        } else {
            boot();
            read();
        }
        readFirst = !readFirst;
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
    state.counters["boot_per_read"] = std::chrono::duration<double>(booting) / std::chrono::duration<double>(reading);
}
BENCHMARK(BM_BootPerReading)->Unit(benchmark::kMillisecond);

// The same with the host's destruction timed too, for comparison.
void BM_BootAndCloseTwentyCasts(benchmark::State& state) {
    const FixtureGame& game = twentyCasts();
    for (auto _ : state) {
        vorn::GameHost host(game.folder(), ignoreMedia);
        host.boot();
        benchmark::DoNotOptimize(host.actorNames.size());
    }
}
BENCHMARK(BM_BootAndCloseTwentyCasts)->Unit(benchmark::kMillisecond);

vorn::GameHost& bootedHost() {
    static const std::unique_ptr<vorn::GameHost> host = [] {
        auto made = std::make_unique<vorn::GameHost>(twentyCasts().folder(), ignoreMedia);
        made->boot();
        return made;
    }();
    return *host;
}

void BM_DirectCall(benchmark::State& state) {
    vorn::GameHost& host = bootedHost();
    const vorn::ScriptProgram& program = host.actors.at("cast19actor19")->program;
    std::int32_t n = 0;
    for (auto _ : state) {
        n = host.vm.call(program, "pong", {vorn::makeInteger(n)}, "cast19actor19", "cast19actor19", true).value.number;
    }
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations()); // calls per second
}
BENCHMARK(BM_DirectCall);

void BM_RoutedMessage(benchmark::State& state) {
    vorn::GameHost& host = bootedHost();
    vorn::ScriptRoute message;
    message.opcode = 20084;
    message.recipient = "Cast19Actor19";
    message.handler = "pong";
    message.wantValue = true;
    std::int32_t n = 0;
    for (auto _ : state) {
        message.args = {vorn::makeInteger(n)};
        n = host.route(message).value.number;
    }
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations()); // messages per second
}
BENCHMARK(BM_RoutedMessage);

// Messages between two actors: one actor's handler sends a run of messages to the other's
// "pong", each through the router as a script sends it.
void BM_PingPong(benchmark::State& state) {
    constexpr std::int32_t rally = 64;
    vorn::GameHost& host = bootedHost();
    const vorn::ScriptProgram& program = host.actors.at("cast19actor19")->program;
    std::int32_t n = 0;
    for (auto _ : state) {
        n = host.vm.call(program, "volley", {vorn::makeInteger(n), vorn::makeInteger(rally)}, "cast19actor19",
                         "cast19actor19", true)
                .value.number;
    }
    benchmark::DoNotOptimize(n);
    state.SetItemsProcessed(state.iterations() * rally); // messages per second
}
BENCHMARK(BM_PingPong);

} // namespace

int main(int argc, char** argv) {
    vorn::bench::keepFreedMemory();
    return vorn::bench::runWithRatios(argc, argv,
                                      {{"BM_BootTwentyCasts", "BM_ReadGameFiles"},
                                       {"BM_BootAndCloseTwentyCasts", "BM_ReadGameFiles"},
                                       {"BM_RoutedMessage", "BM_DirectCall"}});
}
