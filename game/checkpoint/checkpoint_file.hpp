#pragma once
// A checkpoint file: a 16-byte header (magic "VORS", version, body length, FNV-1a checksum of
// the body), then the body the CheckpointArchive walks. Files are 16 to 16,777,216 bytes.

#include "game/checkpoint/checkpoint_archive.hpp"
#include "game/host/game_host.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

inline constexpr std::size_t checkpointHeaderBytes = 16;
inline constexpr std::uint64_t maxCheckpointFileBytes = 16777216;
inline constexpr std::size_t maxCheckpointBodyBytes = maxCheckpointFileBytes - checkpointHeaderBytes;

// The whole file for the host's state: header and body. Fails with the archive's limits and
// "checkpoint is too large".
std::vector<std::uint8_t> encodeCheckpoint(GameHost& host);

// A checkpoint read into a fresh host of the game folder, checked and ready to be taken over.
struct ReadCheckpoint {
    std::unique_ptr<GameHost> host;
    std::uint32_t version = 0;
    std::vector<std::pair<std::string, std::size_t>> sections;
};

// The header checked and taken off: "invalid checkpoint size", "unsupported checkpoint
// format", "checkpoint checksum failed".
struct CheckpointBody {
    std::uint32_t version = 0;
    std::vector<std::uint8_t> bytes;
};
CheckpointBody checkpointBodyOf(const std::vector<std::uint8_t>& file);

// Reads the body into a fresh host of `gameFolder` whose media requests are ignored, with the
// checks after reading: the body's own messages and "unexpected checkpoint data".
ReadCheckpoint readCheckpointBody(CheckpointBody body, const std::filesystem::path& gameFolder);

// Both of the above.
ReadCheckpoint decodeCheckpoint(const std::vector<std::uint8_t>& file, const std::filesystem::path& gameFolder);

// The file at `path` read whole: a file-system error naming "file_size", "invalid checkpoint
// size" or "could not read checkpoint".
std::vector<std::uint8_t> readCheckpointFile(const std::filesystem::path& path);

// Writes the checkpoint to `path` through a temporary file beside it, then moves it over the
// target in one step, so the target is always either the old file or the new one.
void saveGame(GameHost& host, const std::filesystem::path& path);

// Lets the host's save and open built-ins reach saveGame and GameHost::loadGame.
void installCheckpoints(GameHost& host);

} // namespace vorn
