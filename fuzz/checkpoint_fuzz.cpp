// Fuzzes opening a checkpoint in a running game: a booted fixture game (a cast, a shop, a
// stage, a set, a sound bank, a timer, a walk and a ball) opens the fuzzed file. A refused file
// must leave the game's state exactly as it was; an accepted one is undone by opening the
// game's own checkpoint again.
//
// Input: one byte, then the body. With the byte's top bit set the input after it is the whole
// file as it is; otherwise the byte's low two bits are the version and the body gets a header
// with the right length and checksum, so the fuzzer reaches the sections. The fixture's own
// checkpoint is written as "seed.bin" in the fuzz game folder, for the seed corpus.

#include "fuzz/script_stack_worker.hpp"
#include "game/checkpoint/checkpoint_file.hpp"
#include "tests/support/checkpoint_game_folder.hpp"

#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

using namespace vorn;
using namespace vorn::testing;

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct RunningGame {
    FixtureGame game;
    std::unique_ptr<GameHost> host;
    std::vector<std::uint8_t> state;
    std::filesystem::path own;

    RunningGame() {
        writeCheckpointGameFolder(game, "handler boot()\n" + checkpointGameOpening + "endhandler\n");
        host = std::make_unique<GameHost>(game.folder(), [](const GameHost::Media&) {});
        host->boot();
        host->textItems["quayside"] = {{"Evening", 10, 20, 1, 2}};
        state = encodeCheckpoint(*host);
        own = game.folder() / "own.vornsave";
        writeBytes(own, state);
        std::vector<std::uint8_t> seed{3};
        seed.insert(seed.end(), state.begin() + static_cast<std::ptrdiff_t>(checkpointHeaderBytes), state.end());
        writeBytes(game.folder() / "seed.bin", seed);
    }
};

std::vector<std::uint8_t> fileOf(const std::uint8_t* data, std::size_t size) {
    if ((data[0] & 0x80) != 0) return {data + 1, data + size};
    const std::vector<std::uint8_t> body(data + 1, data + size);
    std::vector<std::uint8_t> file{'V', 'O', 'R', 'S'};
    for (std::uint32_t word : {static_cast<std::uint32_t>(data[0] & 3), static_cast<std::uint32_t>(body.size()),
                               checkpointChecksum(body.data(), body.size())})
        for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(word >> shift));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    vorn::fuzzing::runOnScriptStack([&] {
        static RunningGame running;
        const std::filesystem::path path = running.game.folder() / "fuzzed.vornsave";
        writeBytes(path, fileOf(data, size));
        try {
            running.host->loadGame(path);
        } catch (const std::exception&) {
            if (vorn::encodeCheckpoint(*running.host) != running.state) std::abort(); // a refused file changed the game
            return;
        }
        running.host->loadGame(running.own);
    });
    return 0;
}
