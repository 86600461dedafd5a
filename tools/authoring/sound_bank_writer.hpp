#pragma once
// Writes sound bank files: a header container and one sound record per identifier.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::authoring {

struct BankSound {
    std::string identifier;
    std::vector<std::uint8_t> record; // a sound record (see sound_writer.hpp) or any bytes
};

struct SoundBankDesign {
    std::string name;                  // up to 27 characters (the field meets identifier 0)
    std::vector<BankSound> plain;      // containers 1..A
    std::vector<BankSound> loops;      // containers A+1..A+B
    std::vector<std::int16_t> playlist; // entries as stored: 1..B name a loop sound
    std::uint32_t version = 1;
    // Counts written into the header; by default the true ones. Set to build broken banks.
    std::optional<std::int16_t> plainCount;
    std::optional<std::int16_t> loopCount;
};

// The header container's bytes alone.
std::vector<std::uint8_t> writeSoundBankHeader(const SoundBankDesign& bank);

// The whole bank file.
std::vector<std::uint8_t> writeSoundBank(const SoundBankDesign& bank);

} // namespace vorn::authoring
