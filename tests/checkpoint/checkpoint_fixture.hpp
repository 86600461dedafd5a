#pragma once
// A booted fixture game with something in every part of a checkpoint: a cast, a shop, a stage,
// a set, a sound bank playing its theme, a timer, an actor walking, a ball in flight, labels
// on a flat and the conversation's saved words.

#include "game/checkpoint/checkpoint_file.hpp"
#include "tests/host/host_test_support.hpp"
#include "tests/support/checkpoint_game_folder.hpp"

#include <fstream>
#include <iterator>

namespace vorn::testing {

inline std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct CheckpointGame {
    FixtureGame game;
    TempFolder saves;
    std::unique_ptr<RecordedHost> recorded;
    std::vector<std::uint32_t> dialogueWords = std::vector<std::uint32_t>(64, 7);
    std::vector<std::vector<std::uint32_t>> restoredWords;

    CheckpointGame() {
        writeCheckpointGameFolder(game, bootPrelude + "handler go()\n" + checkpointGameOpening +
                                            "endhandler\n"
                                            "handler savegame()\n@save(\"game\")\nendhandler\n"
                                            "handler opengame()\n@open(\"game\")\nendhandler\n");
        recorded = makeHost();
        host().boot();
        recorded->runBoot("go");
        host().textItems["quayside"] = {{"Evening", 10, 20, 1, 2}, {"Tide", 30, 40, 0, 0}};
        host().valueRegister = makeString("kept");
        host().textRegisters[7] = "seven";
    }

    // A host on the same folder, not booted, with the conversation's state hooked up.
    std::unique_ptr<RecordedHost> makeHost() {
        auto made = std::make_unique<RecordedHost>(game);
        made->host->setDialogueStateReader([this] { return dialogueWords; });
        made->host->setDialogueStateWriter([this](const std::vector<std::uint32_t>& words) {
            if (words.size() != 64) throw std::runtime_error("invalid dialogue checkpoint");
            restoredWords.push_back(words);
        });
        installCheckpoints(*made->host);
        return made;
    }

    GameHost& host() { return *recorded->host; }
    std::filesystem::path saved(const std::string& name = "slot.vornsave") {
        const std::filesystem::path path = saves / name;
        saveGame(host(), path);
        return path;
    }
};

// The checkpoint body of the host's state: two hosts with equal bodies hold the same game.
inline std::vector<std::uint8_t> stateOf(GameHost& host) { return encodeCheckpoint(host); }

// A file of the body under a header that is right for it.
inline std::vector<std::uint8_t> withHeader(const std::vector<std::uint8_t>& body, std::uint32_t version = 3) {
    std::vector<std::uint8_t> file{'V', 'O', 'R', 'S'};
    for (std::uint32_t word : {version, static_cast<std::uint32_t>(body.size()), checkpointChecksum(body.data(), body.size())})
        for (int shift = 0; shift < 32; shift += 8) file.push_back(static_cast<std::uint8_t>(word >> shift));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

inline std::vector<std::uint8_t> bodyOf(const std::vector<std::uint8_t>& file) {
    return {file.begin() + 16, file.end()};
}

} // namespace vorn::testing
