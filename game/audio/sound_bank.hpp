#pragma once
// Sound banks: resource files whose container 0 is a bank header and whose containers 1..N
// each hold one sound record, named by a short identifier. Sounds 1..A are plain sounds,
// A+1..A+B the loop bank; the playlist names loop sounds that together form the theme.
//
// Bank header (container 0): u32 version 1 at 2; s16 plain count A at 24; s16 loop count B
// at 26; u16 playlist length P (at most 64) at 28; P s16 entries at 30 (1..B name a loop
// sound, others are skipped); the bank name at 158 (at most 31 characters); identifier i
// at 186 + 24 i (1 to 23 characters).

#include "game/audio/theme_builder.hpp"
#include "game/formats/resource_container.hpp"
#include "game/formats/sound_clip.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct SoundRecordName {
    std::string identifier;
    std::uint32_t container = 0; // 1..A+B
};

class SoundBank {
public:
    // Parses an opened bank file. Failures: "unsupported sound bank version", "sound bank
    // split does not account for containers", "sound bank playlist exceeds header",
    // "empty sound identifier" and the container readers' messages.
    SoundBank(ResourceContainer containers, std::filesystem::path path);

    const std::filesystem::path& path() const { return path_; }
    const std::string& fileName() const { return fileName_; } // the path's last component, 8-bit
    const std::string& name() const { return name_; }
    std::int32_t plainCount() const { return plainCount_; }
    const std::vector<SoundRecordName>& records() const { return records_; }
    const std::vector<std::uint32_t>& playlist() const { return playlist_; }

    SoundClip decode(std::uint32_t index) const;               // "sound index outside bank"
    const std::string& identifierAt(std::uint32_t index) const; // "sound record outside bank"
    std::optional<std::uint32_t> indexOf(const std::string& identifier) const;

    // The playlist's chunks resampled to the highest chunk rate and joined, at most
    // `sampleBudget` samples ("theme playlist exceeds native sample budget").
    SoundClip buildTheme(std::uint64_t sampleBudget = themeSampleBudget) const;

private:
    ResourceContainer containers_;
    std::filesystem::path path_;
    std::string fileName_;
    std::string name_;
    std::int32_t plainCount_ = 0;
    std::vector<SoundRecordName> records_;
    std::vector<std::uint32_t> playlist_;
};

// The last component of a path (after the last slash or backslash) as 8-bit text: the name
// under which a bank stays open.
std::string soundBankFileName(const std::filesystem::path& path);

} // namespace vorn
