// Opening a large movie file (whole-file validation included), against reading the file.

#include "bench/ratio_reporter.hpp"
#include "game/formats/movie_file.hpp"
#include "game/formats/whole_file.hpp"
#include "tools/authoring/file_output.hpp"
#include "tools/authoring/movie_writer.hpp"

#include <filesystem>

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

} // namespace

int main(int argc, char** argv) {
    const int result = vorn::bench::runWithRatios(argc, argv, {{"BM_LoadMovie", "BM_ReadMovieFile"}});
    std::filesystem::remove(movieFile());
    return result;
}
