// Fuzzes the game host end to end: a fuzzed boot script and a fuzzed cast file in a game
// folder, booted with a consumer that completes every request at once and a small work
// budget, then the cast opened and announced as a script would.
//
// Input: u16 little-endian length L, L bytes of the boot script record, then the cast
// file. Every failure must be a standard exception; a crash, hang or leak is a finding.

#include "fuzz/script_stack_worker.hpp"
#include "game/host/game_host.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/container_writer.hpp"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t fuzzBudget = 2000;

const std::filesystem::path& gameFolder() {
    static const std::filesystem::path folder = [] {
        // Removed with the process's other statics when the run ends.
        static const vorn::testing::TempFolder made;
        const std::filesystem::path& path = made.path();
        std::filesystem::create_directories(path / "DATA");
        return path;
    }();
    return folder;
}

void writeBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t bootLength = data[0] | (std::size_t{data[1]} << 8);
    if (size - 2 < bootLength) return 0;
    const std::vector<std::uint8_t> boot =
        vorn::authoring::writeContainer({{}, std::vector<std::uint8_t>(data + 2, data + 2 + bootLength)});
    writeBytes(gameFolder() / "DATA" / "BOOTFILE", boot.data(), boot.size());
    writeBytes(gameFolder() / "DATA" / "CAST.CST", data + 2 + bootLength, size - 2 - bootLength);
    vorn::fuzzing::runOnScriptStack([] {
        try {
            vorn::GameHost host(gameFolder(), [](const vorn::GameHost::Media&) {});
            host.vm.instructionBudget = fuzzBudget;
            host.boot();
            host.openEntity("cast.cst", vorn::ContextKind::cast, true);
            host.closeEntity("cast", vorn::ContextKind::cast);
        } catch (const std::exception&) {
        }
    });
    return 0;
}
