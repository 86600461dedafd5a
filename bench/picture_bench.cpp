// Picture formats: frame-stream decoding (realistic 512 × 384 pictures from the plain writer
// and worst cases), sprite decoding, and opening contexts and sets.
//
// Each figure comes with its baseline from the same run, printed at the end as a ratio:
// frame decoding against memcpy of the same output bytes (pixels, plus depth when the frame
// carries it); opening a context or a set against reading its file into memory.

#include "game/formats/frame_stream.hpp"
#include "game/formats/resource_context.hpp"
#include "game/formats/scene_set.hpp"
#include "game/formats/sprite.hpp"
#include "shared/whole_file.hpp"
#include "tools/authoring/context_writer.hpp"
#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/sample_pictures.hpp"
#include "tools/authoring/set_writer.hpp"
#include "tools/authoring/sprite_writer.hpp"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

using namespace vorn;
using namespace vorn::authoring;
using Bytes = std::vector<std::uint8_t>;

constexpr std::int32_t benchWidth = 512;
constexpr std::int32_t benchHeight = 384;
// The cast comes before the multiplication, so the product is formed in std::size_t: 512 * 384 =
// 196,608 pixels a frame.
constexpr std::size_t benchPixels = static_cast<std::size_t>(benchWidth) * benchHeight;

// One benchmark's input: encoded records, decoded in order into a single buffer. The rate and
// ratio figures divide by or multiply with the record count and outputBytes, so neither may be
// zero.
struct FrameSet {
    std::vector<Bytes> records;
    std::size_t outputBytes = 0; // per frame: pixels, plus depth when present
};

// Encodes four separate sequences, one per seed, and appends their records in sequence order. The
// seeds are fixed, so each run of the program asks for the same pictures.
FrameSet realisticFrames(bool depth) {
    FrameSet set;
    for (std::uint64_t seed = 1; seed <= 4; ++seed) {
        const std::vector<IndexedFrame> walk = makeWalkSequence(benchWidth, benchHeight, seed, 4, depth);
        for (Bytes& record : encodeFrameSequence(walk)) set.records.push_back(std::move(record));
    }
    // Depth is counted as one more byte per pixel: 196,608 bytes without it, 393,216 with it.
    // copyFrames copies exactly this many, so the baseline grows with the decoder's output.
    set.outputBytes = benchPixels * (depth ? 2 : 1);
    return set;
}

// Every pixel in packed runs of the row predictor (long runs, codes of every length and the
// escape), the first row with the left predictor.
FrameSet allPackedFrames() {
    FrameRecordLayout layout{benchWidth, benchHeight, {}, std::nullopt};
    // A fixed starting state makes the delta sequence, and so the record, the same on every run.
    std::uint32_t state = 12345;
    const auto nextDelta = [&] {
        state = state * 1103515245u + 12345u;
        // Four bits of the state choose the kind of delta, 0 to 15. Picks 0 to 4 give a zero
        // delta, 5 to 13 a small one, and 14 and 15 the escape with a whole byte taken from the
        // state's bits 8 to 15, which the pick doesn't use.
        const unsigned pick = (state >> 16) % 16;
        if (pick < 5) return DeltaCode{0, false};
        // Odd picks go up and even picks go down, modulo 256: 5 gives 2, 13 gives 6, 6 gives 253
        // (that is, -3) and 12 gives 250 (-6).
        if (pick < 14) return DeltaCode{static_cast<std::uint8_t>(pick % 2 ? pick / 2 : 256 - pick / 2), false};
        return DeltaCode{static_cast<std::uint8_t>(state >> 8), true};
    };
    for (std::int32_t r = 0; r < benchHeight; ++r) {
        FrameRow row{rowRunsBack(1), {}, {}, 0};
        for (std::int32_t x = 0; x < benchWidth;) {
            // A run is capped at 256 pixels, so each row of 512 becomes two full runs.
            const unsigned count = static_cast<unsigned>(std::min(256, benchWidth - x));
            FrameRun run{r == 0 ? FrameRunKind::packedLeft : FrameRunKind::packedRow, count, {}, {}, 0, count >= 32};
            // Row 0 has no row above to predict from, so both its runs start from a stored byte.
            // That byte stands for the first pixel, which is why the delta loop starts at 1 there:
            // 1 byte and 255 deltas make 256 pixels. In later rows all 256 pixels are deltas.
            if (r == 0) run.bytes = {100};
            for (unsigned i = r == 0 ? 1u : 0u; i < count; ++i) run.deltas.push_back(nextDelta());
            row.runs.push_back(std::move(run));
            x += static_cast<std::int32_t>(count);
        }
        layout.rows.push_back(std::move(row));
    }
    return {{writeFrameRecord(layout)}, benchPixels};
}

// Every pixel from overlapping back-references of distances 2 to 7 in short runs: the
// byte-by-byte copies.
FrameSet allBackReferenceFrames() {
    FrameRecordLayout layout{benchWidth, benchHeight, {}, std::nullopt};
    for (std::int32_t r = 0; r < benchHeight; ++r) {
        FrameRow row{rowRunsBack(1), {}, {}, 0};
        // Eight literal pixels open the row, so that even the longest distance used below, 7,
        // stays inside the row from the first back-reference on.
        row.runs.push_back({FrameRunKind::literal, 8, {1, 2, 3, 4, 5, 6, 7, 8}, {}, 0, false});
        for (std::int32_t x = 8; x < benchWidth;) {
            // The 504 pixels after the literals split into exactly 21 runs of 24. Every distance
            // is shorter than 24, so each run reads pixels that it has itself just written and
            // can't be done as one block copy.
            const unsigned count = static_cast<unsigned>(std::min(24, benchWidth - x));
            // The distance steps through 2 to 7 and starts over: x = 8 gives 2, x = 32 gives 3, x
            // = 128 gives 7 and x = 152 gives 2 again.
            row.runs.push_back({FrameRunKind::backReference, count, {}, {}, static_cast<std::uint16_t>(2 + (x / 24) % 6), false});
            x += static_cast<std::int32_t>(count);
        }
        layout.rows.push_back(std::move(row));
    }
    return {{writeFrameRecord(layout)}, benchPixels};
}

// Times one pass over all records per iteration. The buffer lives outside the loop and is handed
// to every decode, so its construction isn't timed.
void decodeFrames(benchmark::State& state, const FrameSet& frames) {
    FrameBuffer buffer;
    std::size_t frameCount = 0;
    for (auto _ : state) {
        for (const Bytes& record : frames.records) decodeFrame(buffer, {record.data(), record.size()});
        benchmark::DoNotOptimize(buffer.pixels.data());
        frameCount += frames.records.size();
    }
    // Only pixels count here, not depth bytes, and copyFrames uses the same formula, so the two
    // rates compare directly. kIsRate divides the total by the elapsed time.
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(frameCount * benchPixels) / 1e6, benchmark::Counter::kIsRate);
    std::size_t bytes = 0;
    for (const Bytes& record : frames.records) bytes += record.size();
    // Encoded size as a percentage of the decoded size, depth included: a depthless frame of
    // 196,608 bytes stored in 49,152 would show 25.
    state.counters["ratio_to_raw_%"] = 100.0 * static_cast<double>(bytes) / static_cast<double>(frames.records.size() * frames.outputBytes);
}

// The baseline makes as many copies per iteration as decodeFrames makes decodes. The printed ratio
// divides times per iteration, so it holds only while both loop over the same set.
void copyFrames(benchmark::State& state, const FrameSet& frames) {
    Bytes source(frames.outputBytes, 7);
    Bytes target(frames.outputBytes);
    std::size_t frameCount = 0;
    // Lets the source pointer escape, so the compiler can't assume that the buffer still holds the
    // constant it was filled with.
    benchmark::DoNotOptimize(source.data());
    for (auto _ : state) {
        for (std::size_t i = 0; i < frames.records.size(); ++i) {
            std::memcpy(target.data(), source.data(), frames.outputBytes);
            benchmark::DoNotOptimize(target.data());
            // Makes the compiler treat the copied bytes as read; otherwise it could drop copies
            // that the next one overwrites.
            benchmark::ClobberMemory();
        }
        frameCount += frames.records.size();
    }
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(frameCount * benchPixels) / 1e6, benchmark::Counter::kIsRate);
}

// Each set is built on first use and then kept. The library may call a benchmark function several
// times to settle its iteration count, and the decode and memcpy benchmarks share a set, so the
// costly encoding happens once and before the timed loop.
const FrameSet& realisticWithDepth() { static const FrameSet s = realisticFrames(true); return s; }
const FrameSet& realisticWithoutDepth() { static const FrameSet s = realisticFrames(false); return s; }
const FrameSet& allPacked() { static const FrameSet s = allPackedFrames(); return s; }
const FrameSet& allBackReferences() { static const FrameSet s = allBackReferenceFrames(); return s; }

void BM_FrameDecodeRealisticDepth(benchmark::State& s) { decodeFrames(s, realisticWithDepth()); }
void BM_FrameMemcpyRealisticDepth(benchmark::State& s) { copyFrames(s, realisticWithDepth()); }
void BM_FrameDecodeRealistic(benchmark::State& s) { decodeFrames(s, realisticWithoutDepth()); }
void BM_FrameMemcpyRealistic(benchmark::State& s) { copyFrames(s, realisticWithoutDepth()); }
void BM_FrameDecodeAllPacked(benchmark::State& s) { decodeFrames(s, allPacked()); }
void BM_FrameMemcpyAllPacked(benchmark::State& s) { copyFrames(s, allPacked()); }
void BM_FrameDecodeAllBackReferences(benchmark::State& s) { decodeFrames(s, allBackReferences()); }
void BM_FrameMemcpyAllBackReferences(benchmark::State& s) { copyFrames(s, allBackReferences()); }
BENCHMARK(BM_FrameDecodeRealisticDepth);
BENCHMARK(BM_FrameMemcpyRealisticDepth);
BENCHMARK(BM_FrameDecodeRealistic);
BENCHMARK(BM_FrameMemcpyRealistic);
BENCHMARK(BM_FrameDecodeAllPacked);
BENCHMARK(BM_FrameMemcpyAllPacked);
BENCHMARK(BM_FrameDecodeAllBackReferences);
BENCHMARK(BM_FrameMemcpyAllBackReferences);

// Draws an opaque shape on an empty ground, widest at half height and narrowing towards top and
// bottom, so that rows mix both kinds of pixel.
SpriteImage figure(std::int32_t width, std::int32_t height) {
    SpriteImage image{width, height, width / 2, height, {}, {}};
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            // Half the shape's width in this row. For 160 × 320, the middle row gives 80 - 0 - 2 =
            // 78 and the top row 80 - 40 - 2 = 38. The final 2 keeps a clear margin at the sides
            // even in the widest row.
            const std::int32_t half = width / 2 - std::abs(y - height / 2) * width / (2 * height) - 2;
            const bool inside = std::abs(x - width / 2) <= half;
            // Bands of six rows cycle through 40 to 43, and every eleventh diagonal adds one: x =
            // 75, y = 13 gives 40 + 2 + 1 = 43. Pixels outside the shape are 0, with a mask of 0.
            image.pixels.push_back(static_cast<std::uint8_t>(inside ? 40 + (y / 6) % 4 + ((x + y) % 11 == 0) : 0));
            image.mask.push_back(inside ? 1 : 0);
        }
    return image;
}

void BM_SpriteDecode(benchmark::State& state) {
    const Bytes record = encodeSprite(figure(160, 320));
    for (auto _ : state) {
        Sprite sprite = decodeSprite({record.data(), record.size()});
        benchmark::DoNotOptimize(sprite.pixels.data());
    }
    // Counts the whole 160 × 320 rectangle, empty pixels included.
    state.counters["Mpx/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 160 * 320 / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SpriteDecode);

std::filesystem::path saved(const std::string& name, const Bytes& bytes) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    // The stream is a temporary, so it is closed at the end of this statement and the data has
    // left its buffer before a caller opens the path.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

const std::filesystem::path& largeCastFile() {
    static const std::filesystem::path path = [] {
        AuthoredContext cast;
        cast.kind = ContextKind::cast;
        cast.name = "Crowd";
        const Bytes sprite = encodeSprite(figure(48, 96));
        // 40 templates of 6 poses of 16 frames make 3,840 frames, all carrying the same encoded
        // sprite, so the file is large but quick to prepare.
        for (int t = 0; t < 40; ++t) {
            AuthoredTemplate figureTemplate{"figure" + std::to_string(t), {1, 2, 3}, {}};
            for (int p = 0; p < 6; ++p) {
                AuthoredPose pose{"pose" + std::to_string(p), {0, 1, 2, 3, 4, 5, 6, 7}, {}};
                // The second value runs through 0 to 7 twice, and the fourth is 0 for the first
                // eight frames and 128 for the rest: f = 11 gives 3 and 128. The last four span 48
                // by 96, the size of the sprite, and must follow if figure's arguments change.
                for (int f = 0; f < 16; ++f) pose.frames.push_back({sprite, f % 8, 0, (f / 8) * 128, 1000, -24, -96, 24, 0});
                figureTemplate.poses.push_back(std::move(pose));
            }
            cast.templates.push_back(std::move(figureTemplate));
        }
        return saved("vorn_bench_cast.res", writeContextFile(cast));
    }();
    return path;
}

const std::filesystem::path& largeSetFile() {
    static const std::filesystem::path path = [] {
        AuthoredSet set;
        set.columns = 6;
        set.rows = 6;
        set.defaultStandpoint = {0, 0, facingNorth};
        set.script = {1};
        set.scriptName = "town";
        const std::vector<IndexedFrame> walk = makeWalkSequence(512, 264, 3, 5, false);
        const std::vector<Bytes> frames = encodeFrameSequence(walk);
        for (std::int32_t row = 0; row < set.rows; ++row)
            for (std::int32_t column = 0; column < set.columns; ++column) {
                // The 6 is the column count, which keeps the names unique: row 2, column 3 is
                // "cell15".
                set.scenes.push_back({column, row, "cell" + std::to_string(row * 6 + column), {2}, false, 0});
                // Each cell gets a turn from every facing to the next, 4 wrapping round to 1. That
                // makes 36 × 4 = 144 transitions, each with the same frames.
                for (std::int32_t facing = 1; facing <= 4; ++facing)
                    set.transitions.push_back({{column, row, facing}, {column, row, facing % 4 + 1}, frames, {}});
            }
        return saved("vorn_bench_set.res", writeSetFile(set));
    }();
    return path;
}

// The files are written before the timed loops start.
void BM_ContextOpen(benchmark::State& state) {
    const std::filesystem::path& path = largeCastFile();
    // The opened context is a temporary, so destroying it is timed in each iteration too, as
    // freeing the bytes is in the baseline.
    for (auto _ : state) benchmark::DoNotOptimize(openResourceContext(path, ContextKind::cast).templates.size());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
void BM_ContextFileRead(benchmark::State& state) {
    const std::filesystem::path& path = largeCastFile();
    for (auto _ : state) benchmark::DoNotOptimize(readWholeFile(path, "cannot open resource").size());
}
void BM_SetOpen(benchmark::State& state) {
    const std::filesystem::path& path = largeSetFile();
    for (auto _ : state) benchmark::DoNotOptimize(openSceneSet(path).transitions.size());
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
}
void BM_SetFileRead(benchmark::State& state) {
    const std::filesystem::path& path = largeSetFile();
    for (auto _ : state) benchmark::DoNotOptimize(readWholeFile(path, "cannot open resource").size());
}
BENCHMARK(BM_ContextOpen);
BENCHMARK(BM_ContextFileRead);
BENCHMARK(BM_SetOpen);
BENCHMARK(BM_SetFileRead);

// Collects the timings so the ratios to each baseline can be printed after the run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Aggregate rows such as means are left out. With repetitions, a later run of the same
        // name replaces the earlier one, so the ratio uses the last. The times are per iteration
        // in each benchmark's own unit, so both halves of a pair must keep the same unit.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
        // Without this call the usual results table would not be printed.
        ConsoleReporter::ReportRuns(runs);
    }
    void printRatios() const {
        const std::pair<const char*, const char*> pairs[] = {
            {"BM_FrameDecodeRealisticDepth", "BM_FrameMemcpyRealisticDepth"},
            {"BM_FrameDecodeRealistic", "BM_FrameMemcpyRealistic"},
            {"BM_FrameDecodeAllPacked", "BM_FrameMemcpyAllPacked"},
            {"BM_FrameDecodeAllBackReferences", "BM_FrameMemcpyAllBackReferences"},
            {"BM_ContextOpen", "BM_ContextFileRead"},
            {"BM_SetOpen", "BM_SetFileRead"},
        };
        std::printf("\nratios (CPU time of the first / CPU time of its baseline, same run):\n");
        for (const auto& [measured, baseline] : pairs) {
            const auto a = times_.find(measured);
            const auto b = times_.find(baseline);
            // A command-line filter can leave out either half of a pair; such a pair is skipped,
            // as is one whose baseline time would make the division meaningless.
            if (a == times_.end() || b == times_.end() || b->second <= 0) continue;
            std::printf("  %-34s / %-34s = %8.2f\n", measured, baseline, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    // A filtered run may never have written these files, and the error_code overload doesn't throw
    // for that. The names are spelled out because calling largeCastFile or largeSetFile here would
    // build and write a file just to delete it; they must match the names passed to saved.
    std::error_code ignored;
    std::filesystem::remove(std::filesystem::temp_directory_path() / "vorn_bench_cast.res", ignored);
    std::filesystem::remove(std::filesystem::temp_directory_path() / "vorn_bench_set.res", ignored);
    return 0;
}
