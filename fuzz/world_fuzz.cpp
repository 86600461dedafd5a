// Fuzzes the host's living world: a fuzzed set file opened by a fixed game (a cast whose
// actor walks and turns on timers, a shop whose pebble is thrown as a ball and ticks the
// world from its "endball"), then a fuzzed sequence of ticks, input events and moves.
//
// Input: u32 little-endian length N, N bytes of the set file, then steps of three bytes
// (operation, a, b). Every failure must be a standard exception; a crash, hang or leak is
// a finding.

#include "fuzz/script_stack_worker.hpp"
#include "game/host/game_host.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/context_writer.hpp"
#include "tools/authoring/script_assembler.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t fuzzBudget = 4000;
constexpr std::size_t maxSteps = 48;

void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> figures(vorn::ContextKind kind, const std::string& name, const std::string& item,
                                  const std::string& script) {
    vorn::authoring::AuthoredContext context;
    context.kind = kind;
    context.name = name;
    context.templates.push_back({item, vorn::authoring::assembleScript(script), {}});
    return vorn::authoring::writeContextFile(context);
}

// The fixed part of the game, written once per process.
const std::filesystem::path& gameFolder() {
    static const std::filesystem::path folder = [] {
        // Removed with the process's other statics when the run ends.
        static const vorn::testing::TempFolder made;
        const std::filesystem::path& path = made.path();
        std::filesystem::create_directories(path / "DATA");
        writeFile(path / "DATA" / "BOOTFILE",
                  vorn::authoring::writeContainer(
                      {{},
                       vorn::authoring::assembleScript(
                           "handler boot()\n@opencastfile(\"crew.cst\")\n@openshopfile(\"stones.shp\")\n"
                           "@settimer(\"actor\", \"ann\", \"ring\", 2)\n@settimer(\"scene\", \"west\", \"ring\", 3)\n"
                           "@opensetfile(\"world.set\")\nendhandler\n"
                           "handler throw()\n@makeball(\"pebble\", 30, 5, 20, 1, 1, 40)\nendhandler\n"
                           "handler mousedown(p)\n@makeball(\"pebble\", p, 0, 0, 0, 0, 5)\nendhandler\n"
                           "handler keydown(k)\n@turnactor(\"ann\", 200)\nendhandler\n")}));
        writeFile(path / "DATA" / "crew.cst",
                  figures(vorn::ContextKind::cast, "Crew", "Ann",
                          "handler ring()\n@walktostar(\"ann\", \"0,300,0\")\n@settimer(\"actor\", \"ann\", \"ring\", 9)\n"
                          "endhandler\nhandler endwalk()\n@turnactor(\"ann\", 128)\nendhandler\n"
                          "handler endturn()\n@walktostar(\"ann\", \"quay\")\nendhandler\n"));
        writeFile(path / "DATA" / "stones.shp",
                  figures(vorn::ContextKind::shop, "Stones", "Pebble", "handler endball(why)\n@tick()\nendhandler\n"));
        return path;
    }();
    return folder;
}

const std::array<const char*, 6> menuActions{"close", "help", "map", "inventory", "menu", "quit"};
const std::array<const char*, 7> moveWords{"left", "right", "strait", "forward", "west", "east", "nowhere"};

void runStep(vorn::GameHost& host, std::uint8_t operation, std::uint8_t a, std::uint8_t b) {
    switch (operation % 8) {
    case 0:
        for (int i = 0; i <= a % 4; ++i) host.updateTick(true);
        break;
    case 1:
        host.mouseDown(a, b, "none", "none");
        break;
    case 2:
        host.keyEvent(std::string(1, static_cast<char>('A' + a % 26)), (b & 1) != 0);
        break;
    case 3:
        host.menuAction(menuActions[a % menuActions.size()]);
        break;
    case 4:
        host.idleStep(a, b, "none", "none");
        break;
    case 5:
        host.moveToScene(moveWords[a % moveWords.size()]);
        break;
    case 6:
        host.closeSet();
        host.openSetNamed("world.set");
        break;
    default:
        host.call(host.bootContext, "throw", {}, "boot", "boot", false, true);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::size_t setLength = data[0] | (std::size_t{data[1]} << 8) | (std::size_t{data[2]} << 16) |
                                  (std::size_t{data[3]} << 24);
    if (size - 4 < setLength) return 0;
    writeFile(gameFolder() / "DATA" / "world.set", std::vector<std::uint8_t>(data + 4, data + 4 + setLength));
    const std::uint8_t* steps = data + 4 + setLength;
    const std::size_t stepCount = std::min((size - 4 - setLength) / 3, maxSteps);
    vorn::fuzzing::runOnScriptStack([&] {
        try {
            vorn::GameHost host(gameFolder(), [](const vorn::GameHost::Media&) {});
            host.vm.instructionBudget = fuzzBudget;
            host.boot();
            for (std::size_t i = 0; i < stepCount; ++i) {
                // A failing step ends that piece of script work, as in the game; the world goes on.
                try {
                    runStep(host, steps[3 * i], steps[3 * i + 1], steps[3 * i + 2]);
                } catch (const std::exception&) {
                }
            }
        } catch (const std::exception&) {
        }
    });
    return 0;
}
