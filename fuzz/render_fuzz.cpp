// Fuzzes frame composition: a fuzzed set file and a fuzzed cast, opened by a fixed game with
// a stage, then a fuzzed sequence of changes to the figures, the camera and the properties,
// composing a frame after each and looking up what lies under a point.
//
// Input: u32 little-endian length N and N bytes of the set file, u32 length M and M bytes of
// the cast file, then steps of four bytes (operation, a, b, c). Every failure must be a
// standard exception; a crash, hang or out-of-bounds access is a finding.

#include "fuzz/script_stack_worker.hpp"
#include "game/host/game_host.hpp"
#include "game/render/frame_hits.hpp"
#include "game/render/game_frame.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/context_writer.hpp"
#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/script_assembler.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Steps after the 24th, meaning anything past the first 96 bytes left behind the two files, are
// ignored, which bounds the frames composed for one input.
constexpr std::size_t maxSteps = 24;

// Truncating matters because the same names are rewritten for every input: a shorter file must not
// keep the tail of the previous one. The temporary stream closes at the end of the statement, so
// the bytes are on disk before a host opens the file.
void writeFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The fixed part of the game, written once per process: a boot script and a stage.
const std::filesystem::path& gameFolder() {
    static const std::filesystem::path folder = [] {
        // Removed with the process's other statics when the run ends.
        static const vorn::testing::TempFolder made;
        const std::filesystem::path& path = made.path();
        std::filesystem::create_directories(path / "DATA");
        writeFile(path / "DATA" / "BOOTFILE",
                  vorn::authoring::writeContainer({{}, vorn::authoring::assembleScript("handler boot()\nendhandler\n")}));
        vorn::authoring::AuthoredContext stage;
        stage.kind = vorn::ContextKind::stage;
        stage.name = "Panel";
        vorn::authoring::IndexedFrame backdrop;
        backdrop.width = 64;
        backdrop.height = 32;
        backdrop.pixels.assign(64 * 32, 200);
        stage.flats.push_back({"panel", {}, vorn::authoring::encodeFrame(backdrop), {{"go", {}, 0, 0, 10, 10}}});
        writeFile(path / "DATA" / "panel.stg", vorn::authoring::writeContextFile(stage));
        return path;
    }();
    return folder;
}

// Takes one length-prefixed block off the front and moves data and size past it. The bytes 03 00
// 00 00 61 62 63 give a block of three and advance by seven. On failure neither is moved. A length
// of zero is a valid empty block, so callers must test ok and not whether the result is empty.
std::vector<std::uint8_t> takeBlock(const std::uint8_t*& data, std::size_t& size, bool& ok) {
    ok = false;
    if (size < 4) return {};
    const std::size_t length = data[0] | (std::size_t{data[1]} << 8) | (std::size_t{data[2]} << 16) | (std::size_t{data[3]} << 24);
    // Subtracting from size, already known to be at least 4, cannot wrap, whereas adding 4 to an
    // arbitrary length could.
    if (size - 4 < length) return {};
    std::vector<std::uint8_t> block(data + 4, data + 4 + length);
    data += 4 + length;
    size -= 4 + length;
    ok = true;
    return block;
}

// Joins two bytes, a being the high one, into a signed 16-bit number: 0xFF and 0x38 give -200.
std::int32_t spread(std::uint8_t a, std::uint8_t b) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(a << 8 | b)); }

// Applies one change. The figure is chosen by c modulo the number of figures, and the pointers are
// collected afresh each time, so none outlives its step. Without figures, operations 0 to 7 do
// nothing, while the camera and property ones still work. In some cases c is also part of the
// value.
void runStep(vorn::GameHost& host, std::uint8_t operation, std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    std::vector<vorn::FigureState*> figures;
    for (auto& [name, state] : host.actorStates) figures.push_back(&state);
    vorn::FigureState* figure = figures.empty() ? nullptr : figures[c % figures.size()];
    switch (operation % 12) {
    case 0:
        if (figure) figure->visible = !figure->visible;
        break;
    case 1:
        if (figure) figure->x = spread(a, b);
        break;
    case 2:
        if (figure) figure->y = spread(a, b);
        break;
    case 3:
        if (figure) figure->z = spread(a, b);
        break;
    case 4:
        if (figure) {
            figure->facing = a;
            figure->animStep = static_cast<std::int8_t>(b);
        }
        break;
    case 5:
        if (figure) {
            figure->scale = spread(a, b);
            // The signed byte times 16 runs from -2048 to 2032, so figures can be biased either
            // way.
            figure->depthBias = static_cast<std::int8_t>(c) * 16;
        }
        break;
    case 6:
        if (figure) {
            figure->positioned = (a & 1) != 0;
            figure->distance = static_cast<std::int8_t>(b);
            figure->setName = host.openSet ? host.openSet->scriptName : "none";
        }
        break;
    case 7:
        if (figure && host.openResources.size() > 0) {
            const auto& templates = host.openResources.back()->templates;
            // The emptiness tests come first because the sizes are used as divisors. With two
            // templates, a = 5 picks the second.
            if (!templates.empty() && !templates[a % templates.size()].poses.empty())
                figure->pose = templates[a % templates.size()].poses[b % templates[a % templates.size()].poses.size()].name;
            else
                figure->pose.clear();
        }
        break;
    case 8:
        host.cameraOverride = vorn::CameraOverride{spread(a, b), spread(b, c), a};
        break;
    case 9:
        host.cameraOverride.reset();
        // Keeps the facing within 1 to 5: a = 7 gives 3.
        host.standpoint.facing = 1 + a % 5;
        break;
    case 10:
        host.properties[30000 + a] = vorn::makeInteger(spread(b, c));
        break;
    default:
        host.properties[16007 + (a & 1)] = vorn::makeBoolean((b & 1) != 0);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    bool haveSet = false, haveCast = false;
    const std::vector<std::uint8_t> set = takeBlock(data, size, haveSet);
    const std::vector<std::uint8_t> cast = takeBlock(data, size, haveCast);
    if (!haveSet || !haveCast) return 0;
    writeFile(gameFolder() / "DATA" / "world.set", set);
    writeFile(gameFolder() / "DATA" / "crew.cst", cast);
    // Here size is what remains after both blocks; one to three odd bytes at the end are dropped.
    const std::size_t stepCount = std::min(size / 4, maxSteps);
    vorn::fuzzing::runOnScriptStack([&] {
        try {
            // A new host per input keeps figures, camera and properties from carrying over, so a
            // finding can be reproduced from its input alone.
            vorn::GameHost host(gameFolder(), [](const vorn::GameHost::Media&) {});
            host.boot();
            host.openEntity("panel.stg", vorn::ContextKind::stage, false);
            host.currentFlat = "panel";
            // The cast and the set each have their own handler, so a refusal of one still leaves
            // the other, and the steps, to be tried. A failure in booting or opening the stage
            // ends the input.
            try {
                host.openEntity("crew.cst", vorn::ContextKind::cast, false);
            } catch (const std::exception&) {
            }
            try {
                host.openSetNamed("world.set");
            } catch (const std::exception&) {
            }
            for (std::size_t i = 0; i < stepCount; ++i) {
                const std::uint8_t* step = data + 4 * i;
                runStep(host, step[0], step[1], step[2], step[3]);
                // A frame that cannot be composed does not stop the sequence; the next step builds
                // on the state as it then stands, since changes accumulate.
                try {
                    // The point looked up reuses the step's a and b, doubled to even numbers from
                    // 0 to 510.
                    const vorn::GameFrame frame = vorn::composeGameFrame(host, nullptr, vorn::RestorationSettings{});
                    (void)vorn::worldHitAt(frame, host, step[1] * 2, step[2] * 2);
                } catch (const std::exception&) {
                }
            }
        } catch (const std::exception&) {
        }
    });
    return 0;
}
