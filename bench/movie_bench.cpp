// Opening a large movie file (whole-file validation included), against reading the file;
// one tick of play at 512 × 384 with a transition or a fade running, against copying the
// canvas once; and the canvas-to-image conversion in pixels per second.

#include "bench/ratio_reporter.hpp"
#include "game/formats/movie_file.hpp"
#include "shared/whole_file.hpp"
#include "game/movie/movie_player.hpp"
#include "tools/authoring/sample_pictures.hpp"
#include "tools/authoring/file_output.hpp"
#include "tools/authoring/movie_writer.hpp"

#include <cstring>
#include <filesystem>
#include <memory>

namespace {

// 8 segments of 64 frames at 512 × 384, each frame with its own 96 KiB picture and three
// hotspots: about 48 MiB, the size of a long film of the game.
const std::filesystem::path& movieFile() {
    static const std::filesystem::path path = [] {
        std::vector<vorn::authoring::MovieSegmentDesign> segments(8);
        for (auto& segment : segments) {
            segment.width = 512;
            segment.height = 384;
            for (int j = 0; j < 64; ++j) {
                auto picture = vorn::authoring::moviePictureStub(384, 512);
                picture.resize(96 * 1024, static_cast<std::uint8_t>(j));
                segment.attachments.push_back(std::move(picture));
                vorn::authoring::MovieFrameDesign frame;
                frame.picture = static_cast<std::int16_t>(j + 1);
                frame.hotspots = {{1, {0, 0, 10, 10}, 0, 0, ""}, {2, {5, 5, 50, 50}, 0, 3, ""}, {5, {1, 1, 2, 2}, 0, 0, ""}};
                segment.frames.push_back(frame);
            }
        }
        const auto bytes = vorn::authoring::writeMovie(segments);
        auto file = std::filesystem::temp_directory_path() / "vorn-bench-movie.mov";
        vorn::authoring::writeBytesToFile(file, bytes);
        return file;
    }();
    return path;
}

void BM_ReadMovieFile(benchmark::State& state) {
    const auto& path = movieFile(); // written once, outside the timing
    for (auto _ : state) {
        auto bytes = vorn::readWholeFile(path, "cannot open resource");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReadMovieFile)->Unit(benchmark::kMillisecond);

void BM_LoadMovie(benchmark::State& state) {
    const auto& path = movieFile();
    for (auto _ : state) {
        vorn::Movie movie = vorn::loadMovie(path);
        benchmark::DoNotOptimize(movie.segments.data());
    }
}
BENCHMARK(BM_LoadMovie)->Unit(benchmark::kMillisecond);

// Two full-screen scene pictures that send play back and forth (action 2) every hold time,
// each coming in with `transition`: every tick draws a step, as a playing movie does.
std::unique_ptr<vorn::Movie> playingMovie(std::int16_t transition, std::uint32_t hold) {
    vorn::authoring::MovieSegmentDesign segment;
    segment.width = 512;
    segment.height = 384;
    segment.rate = 1;
    for (std::size_t k = 0; k < 256; ++k)
        segment.palette[k] = {static_cast<std::uint16_t>(k * 257), static_cast<std::uint16_t>(k * 131),
                              static_cast<std::uint16_t>(65535 - k * 257)};
    for (std::uint64_t seed : {3u, 4u}) {
        segment.attachments.push_back(
            vorn::authoring::encodeFrame(vorn::authoring::makeScenePicture(512, 384, seed, false)));
        vorn::authoring::MovieFrameDesign frame;
        frame.picture = static_cast<std::int16_t>(segment.frames.size() + 1);
        frame.transition = transition;
        frame.duration = hold;
        frame.action = 2;
        frame.argument = static_cast<std::int16_t>(1 - segment.frames.size());
        frame.update = {0, 0, 384, 512};
        segment.frames.push_back(frame);
    }
    const auto bytes = vorn::authoring::writeMovie({segment});
    return std::make_unique<vorn::Movie>(vorn::parseMovie(vorn::parseContainer({bytes.data(), bytes.size()})));
}

void BM_CopyCanvas(benchmark::State& state) {
    std::vector<std::uint8_t> from(512 * 384, 7), to(512 * 384);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyCanvas);

void tickPlayer(benchmark::State& state, std::int16_t transition, std::uint32_t hold) {
    const auto movie = playingMovie(transition, hold);
    vorn::MoviePlayer player(*movie);
    std::uint64_t clock = 0;
    player.resume(clock, 0, 0);
    for (auto _ : state) {
        player.tick(++clock, false);
        benchmark::DoNotOptimize(player.image().data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 512 * 384);
}

// A wipe of 60 ticks: each tick copies a band of rows, then converts the canvas.
void BM_TickWipe(benchmark::State& state) { tickPlayer(state, 8, 60); }
BENCHMARK(BM_TickWipe);

// A box opening over 60 ticks: up to four rectangles a tick.
void BM_TickBox(benchmark::State& state) { tickPlayer(state, 3, 60); }
BENCHMARK(BM_TickBox);

// A fade from black: the palette is scaled every tick.
void BM_TickFade(benchmark::State& state) { tickPlayer(state, 18, 60); }
BENCHMARK(BM_TickFade);

// A cut whose picture is already on the canvas: the tick is the canvas-to-image conversion.
void BM_ConvertCanvas(benchmark::State& state) { tickPlayer(state, 16, 0x7FFFFFFF); }
BENCHMARK(BM_ConvertCanvas);

} // namespace

int main(int argc, char** argv) {
    const int result = vorn::bench::runWithRatios(argc, argv, {{"BM_LoadMovie", "BM_ReadMovieFile"}, {"BM_Tick", "BM_CopyCanvas"}, {"BM_ConvertCanvas", "BM_CopyCanvas"}});
    std::filesystem::remove(movieFile());
    return result;
}
