#pragma once
// CheckpointArchive: the one walk over a game host's saved state. Each primitive writes the
// item when writing and reads it in place when reading, so every section is coded once and
// the writer and reader cannot drift apart.
//
// Limits that guard the reader against hostile files (they apply when writing too, so a
// state that breaks one cannot be saved):
//   text .......... at most 4096 bytes            "checkpoint string too long"
//   list, table ... at most 8192 entries          "checkpoint table too large"
//   timers ........ at most 8192                  "too many checkpoint timers"
//   walks ......... at most 8192                  "too many checkpoint walks"
//   label sets .... at most 8192 flats, 8192 labels each

#include "game/script/script_value.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vorn {

class GameHost;

inline constexpr std::uint32_t checkpointVersion = 3;
inline constexpr std::uint32_t maxCheckpointText = 4096;
inline constexpr std::uint32_t maxCheckpointEntries = 8192;

class CheckpointArchive {
public:
    // A writer at the current version with an empty body.
    static CheckpointArchive writer();
    // A reader over a body of the given version (1, 2 or 3).
    static CheckpointArchive reader(std::vector<std::uint8_t> body, std::uint32_t version);

    bool reading = false;
    std::uint32_t version = checkpointVersion;
    std::vector<std::uint8_t> bytes;
    std::size_t position = 0;

    // Every section of the body in order. When reading, the host must be freshly constructed;
    // the entities, set and banks named in the file are opened in it again.
    void walk(GameHost& host);
    // The checks a read host must pass before anything may take its state over (reading only).
    void checkRead(GameHost& host) const;

    // Each section's name and item count, in body order, as the last walk met them.
    std::vector<std::pair<std::string, std::size_t>> sections;
    // Where each of those sections ends in `bytes`.
    std::vector<std::size_t> sectionEnds;

    // Primitives.
    void word(std::uint32_t& item);
    void number(std::int32_t& item);
    void longValue(std::uint64_t& item);
    void longValue(std::int64_t& item);
    void flag(bool& item);
    void text(std::string& item);
    void value(ScriptValue& item);
    // A count word checked against `limit`, failing with `tooMany`.
    std::size_t count(std::size_t written, std::uint32_t limit, const char* tooMany);
};

// 32-bit FNV-1a over the bytes.
std::uint32_t checkpointChecksum(const std::uint8_t* data, std::size_t size);

} // namespace vorn
