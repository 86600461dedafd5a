// Opening and walking a 64 MiB resource container, against reading the same file into memory.

#include "bench/ratio_reporter.hpp"
#include "game/formats/resource_container.hpp"
#include "shared/whole_file.hpp"
#include "tools/authoring/file_output.hpp"
#include "tools/authoring/container_writer.hpp"

#include <filesystem>

namespace {

const std::filesystem::path& containerFile() {
    // The initialiser runs once, on the first call, so both benchmarks read the same file and
    // later calls only return its path.
    static const std::filesystem::path path = [] {
        // 4096 records of 16 KiB: a large stage or movie container.
        std::vector<std::vector<std::uint8_t>> payloads(4096, std::vector<std::uint8_t>(16384));
        std::uint32_t seed = 1;
        for (auto& payload : payloads)
            for (auto& byte : payload) byte = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        const auto bytes = vorn::authoring::writeContainer(payloads);
        auto file = std::filesystem::temp_directory_path() / "vorn-bench-container.bin";
        vorn::authoring::writeBytesToFile(file, bytes);
        return file;
    }();
    return path;
}

void BM_ReadFile(benchmark::State& state) {
    // Fetching the path before the loop keeps writing the file out of the timing.
    const auto& path = containerFile();
    for (auto _ : state) {
        auto bytes = vorn::readWholeFile(path, "cannot open resource");
        benchmark::DoNotOptimize(bytes.data());
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(bytes.size()));
    }
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

void BM_OpenAndWalkContainer(benchmark::State& state) {
    const auto& path = containerFile();
    for (auto _ : state) {
        // Opening inside the loop puts the open and the release of the container into every pass.
        const vorn::ResourceContainer container = vorn::openContainer(path);
        std::size_t total = 0;
        for (std::size_t i = 0; i < container.slotCount(); ++i) {
            const vorn::ResourceBytes record = container.record(i);
            // Reading the last byte makes the walk touch each record's data, not just its size.
            // The index needs a non-empty record, which the 16384-byte payloads provide.
            total += record.size + record.data[record.size - 1];
        }
        benchmark::DoNotOptimize(total);
        state.SetBytesProcessed(state.bytes_processed() + static_cast<std::int64_t>(total));
    }
}
BENCHMARK(BM_OpenAndWalkContainer)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const int result = vorn::bench::runWithRatios(argc, argv, {{"BM_OpenAndWalkContainer", "BM_ReadFile"}});
    // Removal waits until the benchmarks are done, and the result is kept for the exit code. If a
    // filter left both benchmarks out, this call first writes the file and then deletes it.
    std::filesystem::remove(containerFile());
    return result;
}
