// The checkers opponent at its largest lookahead (6) on the opening position and on a crowded
// mid-game board with kings. Baseline: the plain minimax (searchCheckersMove), measured in the
// same run on the same boards; the figure that matters is the ratio printed at the end,
// plain time / pruned time, i.e. how many times faster the search that checkersMove uses is.
// A third figure, the whole checkersMove call (text in, text out) against the pruned search
// alone, shows what parsing, listing and formatting add. Ratios use CPU time, which other
// programs on a shared machine disturb less than wall time.

#include "game/host/checkers.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace {

using vorn::CheckersBoard;

// Positive men on the dark squares of rows 0-2, negative men on rows 5-7.
const char* const openingText =
    "0 1 0 1 0 1 0 1  1 0 1 0 1 0 1 0  0 1 0 1 0 1 0 1  0 0 0 0 0 0 0 0 "
    "0 0 0 0 0 0 0 0  -1 0 -1 0 -1 0 -1 0  0 -1 0 -1 0 -1 0 -1  -1 0 -1 0 -1 0 -1 0";

// Nineteen pieces, two kings a side, no capture in reach: the kind of position where the tree
// is widest (about 445,000 positions at lookahead 6 against 46,000 for the opening).
const char* const midGameText =
    "0 1 0 1 0 1 0 0 "
    "1 0 1 0 0 0 1 0 "
    "0 2 0 0 0 1 0 0 "
    "0 0 2 0 0 0 0 1 "
    "0 0 0 0 0 0 0 0 "
    "-1 0 0 0 -2 0 0 0 "
    "0 -1 0 -2 0 -1 0 -1 "
    "-1 0 0 0 -1 0 -1 0";

CheckersBoard board(const char* text) {
    const auto parsed = vorn::parseCheckersBoard(text);
    if (!parsed) throw std::logic_error("benchmark board does not parse");
    return *parsed;
}

constexpr int lookahead = 6;

void plainOpening(benchmark::State& state) {
    const CheckersBoard start = board(openingText);
    for (auto _ : state) benchmark::DoNotOptimize(vorn::searchCheckersMove(start, lookahead, false));
}

void prunedOpening(benchmark::State& state) {
    const CheckersBoard start = board(openingText);
    for (auto _ : state) benchmark::DoNotOptimize(vorn::searchCheckersMovePruned(start, lookahead, false));
}

void plainMidGame(benchmark::State& state) {
    const CheckersBoard position = board(midGameText);
    for (auto _ : state) benchmark::DoNotOptimize(vorn::searchCheckersMove(position, lookahead, false));
}

void prunedMidGame(benchmark::State& state) {
    const CheckersBoard position = board(midGameText);
    for (auto _ : state) benchmark::DoNotOptimize(vorn::searchCheckersMovePruned(position, lookahead, false));
}

void checkersMoveMidGame(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(vorn::checkersMove(midGameText, lookahead, 0));
}

BENCHMARK(plainOpening)->Unit(benchmark::kMillisecond);
BENCHMARK(prunedOpening)->Unit(benchmark::kMillisecond);
BENCHMARK(plainMidGame)->Unit(benchmark::kMillisecond);
BENCHMARK(prunedMidGame)->Unit(benchmark::kMillisecond);
BENCHMARK(checkersMoveMidGame)->Unit(benchmark::kMillisecond);

// Shows every run as usual and keeps the times for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // One figure per benchmark: the median when repetitions are asked for, else the run.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times[run.run_name.function_name] = run.GetAdjustedCPUTime();
    }

    // Prints the time of `numerator` divided by the time of `denominator`.
    void printRatio(const char* label, const std::string& numerator, const std::string& denominator) const {
        const auto n = times.find(numerator);
        const auto d = times.find(denominator);
        if (n == times.end() || d == times.end() || d->second <= 0) return;
        std::printf("%s %.2fx (%s / %s)\n", label, n->second / d->second, numerator.c_str(), denominator.c_str());
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nlookahead %d, ratios of CPU time:\n", lookahead);
    reporter.printRatio("pruned search speed-up, opening position:", "plainOpening", "prunedOpening");
    reporter.printRatio("pruned search speed-up, crowded mid-game:", "plainMidGame", "prunedMidGame");
    reporter.printRatio("whole checkersMove call / pruned search, mid-game:", "checkersMoveMidGame", "prunedMidGame");
    benchmark::Shutdown();
    return 0;
}
