// The cost of reaching a built-in command from a script.
//
// - BM_NoopCommand: a script loop calling the cheapest bound command, `noop`, 1000 times
//   (argument evaluation, the interpreter's builtin call, the host's failure wrapper and the
//   command's table entry), against BM_EmptyHandlerCall, the same loop calling a handler of
//   the same script that does nothing: what a command costs next to a script's own call.

#include "bench/ratio_reporter.hpp"
#include "game/host/game_host.hpp"
#include "tests/support/fixture_game.hpp"

#include <memory>

namespace {

using vorn::testing::FixtureGame;

void ignoreMedia(const vorn::GameHost::Media&) {}

const FixtureGame& game() {
    static const std::unique_ptr<FixtureGame> made = [] {
        auto fixture = std::make_unique<FixtureGame>();
        fixture->boot("handler boot()\nendhandler\n"
                      "handler commands()\nlocal i\nfor i = 1 to 1000\n@noop(i)\nendfor\nendhandler\n"
                      "handler calls()\nlocal i\nfor i = 1 to 1000\nnothing(i)\nendfor\nendhandler\n"
                      "handler nothing(value)\nendhandler\n");
        return fixture;
    }();
    return *made;
}

void runLoop(benchmark::State& state, const char* handler) {
    vorn::GameHost host(game().folder(), ignoreMedia);
    host.boot();
    for (auto _ : state) host.call(host.bootContext, handler, {}, "boot", "", false, true);
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_EmptyHandlerCall(benchmark::State& state) { runLoop(state, "calls"); }
BENCHMARK(BM_EmptyHandlerCall)->Unit(benchmark::kMicrosecond);

void BM_NoopCommand(benchmark::State& state) { runLoop(state, "commands"); }
BENCHMARK(BM_NoopCommand)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return vorn::bench::runWithRatios(argc, argv, {{"BM_NoopCommand", "BM_EmptyHandlerCall"}});
}
