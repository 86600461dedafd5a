// The dialogue session's two costs that a player could notice.
//
// Hand-off: one say/answer round trip between the main thread and the script worker (the
// main thread answers the open line; the worker's script goes on to its next say and the
// main thread sees the new request). Baseline: a bare mutex and condition variable
// ping-pong with the same shape (the worker waits on the variable, the main thread polls
// under the mutex). Printed: the median and the 99th percentile of both, and their ratios.
//
// Generator: 10,000 draws of the random-number builtin's arithmetic against a plain loop of
// 10,000 additions, as CPU-time ratios.

#include "bench/ratio_reporter.hpp"
#include "game/dialogue/dialogue_random.hpp"
#include "game/dialogue/dialogue_session.hpp"
#include "game/formats/resource_bytes.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_vm.hpp"
#include "tools/authoring/script_assembler.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::map<std::string, std::vector<double>> latencies; // nanoseconds per round trip, by benchmark

void keepLatencies(const std::string& name, std::vector<double> samples) {
    std::vector<double>& all = latencies[name];
    all.insert(all.end(), samples.begin(), samples.end());
}

double percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) return 0;
    std::sort(samples.begin(), samples.end());
    return samples[static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1))];
}

void BM_HandOffBaseline(benchmark::State& state) {
    std::mutex mutex;
    std::condition_variable wake;
    bool open = false, stop = false;
    std::uint64_t id = 0;
    std::thread worker([&] {
        std::unique_lock lock(mutex);
        for (;;) {
            ++id;
            open = true;
            wake.wait(lock, [&] { return !open || stop; });
            if (stop) return;
        }
    });
    std::vector<double> samples;
    const auto waitFor = [&](std::uint64_t after) {
        for (;;) {
            const std::lock_guard lock(mutex);
            if (open && id != after) return id;
        }
    };
    std::uint64_t current = waitFor(0);
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            const std::lock_guard lock(mutex);
            open = false;
            wake.notify_all();
        }
        current = waitFor(current);
        samples.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
    }
    {
        const std::lock_guard lock(mutex);
        stop = true;
        wake.notify_all();
    }
    worker.join();
    keepLatencies("baseline", std::move(samples));
}

void BM_HandOffSession(benchmark::State& state) {
    vorn::ScriptVM vm;
    const std::vector<std::uint8_t> record = vorn::authoring::assembleScript(
        "handler main()\nlocal i\nfor i = 1 to 20000\n@12043(\"line\")\nendfor\nreturn 0\nendhandler\n");
    const vorn::ScriptProgram program(vorn::ResourceBytes{record.data(), record.size()});
    vorn::DialogueSession session(vm, {}, {}, 1, {});
    const auto startRun = [&] { session.startWorker([&] { vm.call(program, "main", {}, "me", "", true); }); };
    const auto waitFor = [&](std::uint64_t after) {
        for (;;) {
            const vorn::DialogueRequest request = session.currentRequest();
            if (request.present && request.id != after) return request.id;
            if (session.finished()) return std::uint64_t{0};
        }
    };
    startRun();
    std::uint64_t current = waitFor(0);
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        session.answerValue(current, 0);
        const std::uint64_t next = waitFor(current);
        if (next == 0) { // the script's loop ended: a fresh run, not timed
            state.PauseTiming();
            startRun();
            current = waitFor(0);
            state.ResumeTiming();
            continue;
        }
        samples.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
        current = next;
    }
    session.stopWorker();
    keepLatencies("session", std::move(samples));
}

constexpr int drawCount = 10000;

void BM_DrawsPlainLoop(benchmark::State& state) {
    for (auto _ : state) {
        std::uint32_t sum = 1;
        for (int i = 0; i < drawCount; ++i) {
            sum = sum * 31u + static_cast<std::uint32_t>(i);
            benchmark::DoNotOptimize(sum);
        }
    }
}

void BM_DrawsGenerator(benchmark::State& state) {
    vorn::DialogueRandom random(12345);
    for (auto _ : state)
        for (int i = 0; i < drawCount; ++i) benchmark::DoNotOptimize(random.draw(100));
}

} // namespace

BENCHMARK(BM_HandOffBaseline)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_HandOffSession)->Iterations(20000)->UseRealTime();
BENCHMARK(BM_DrawsPlainLoop);
BENCHMARK(BM_DrawsGenerator);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    vorn::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios({{"BM_DrawsGenerator", "BM_DrawsPlainLoop"}});
    const std::vector<double>& base = latencies["baseline"];
    const std::vector<double>& session = latencies["session"];
    if (!base.empty() && !session.empty()) {
        const double baseMedian = percentile(base, 0.5), base99 = percentile(base, 0.99);
        const double median = percentile(session, 0.5), p99 = percentile(session, 0.99);
        std::printf("\nhand-off round trip (wall time, ns): baseline median %.0f p99 %.0f; session median %.0f p99 %.0f\n",
                    baseMedian, base99, median, p99);
        std::printf("  %-50s %8.3f x baseline median\n", "session median", median / baseMedian);
        std::printf("  %-50s %8.3f x baseline p99\n", "session p99", p99 / base99);
    }
    benchmark::Shutdown();
    return 0;
}
