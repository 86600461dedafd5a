#pragma once
// A console reporter that, after the run, prints each benchmark's CPU time as a ratio to a
// baseline benchmark of the same run: figures that survive a change of machine.
//
//   int main(int argc, char** argv) {
//       return vorn::bench::runWithRatios(argc, argv, {{"BM_Open", "BM_ReadFile"}});
//   }

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorn::bench {

// (benchmark name prefix, baseline name prefix): each run whose name starts with the first
// is compared with the first run whose name starts with the second.
using RatioPairs = std::vector<std::pair<std::string, std::string>>;

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times_.emplace_back(run.benchmark_name(), run.GetAdjustedCPUTime());
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios(const RatioPairs& pairs) const {
        std::printf("\nratios (CPU time / baseline CPU time; below 1 is faster than the baseline)\n");
        for (const auto& [subject, baseline] : pairs) {
            const double* base = find(baseline);
            if (!base) continue;
            for (const auto& [name, time] : times_)
                if (name.rfind(subject, 0) == 0)
                    std::printf("  %-50s %8.3f x %s\n", name.c_str(), time / *base, baseline.c_str());
        }
    }

private:
    const double* find(const std::string& prefix) const {
        for (const auto& [name, time] : times_)
            if (name.rfind(prefix, 0) == 0) return &time;
        return nullptr;
    }
    std::vector<std::pair<std::string, double>> times_;
};

inline int runWithRatios(int argc, char** argv, const RatioPairs& pairs) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios(pairs);
    benchmark::Shutdown();
    return 0;
}

} // namespace vorn::bench
