#pragma once
// The open sound banks, in opening order. Banks are shared: the mixer keeps a closed bank
// alive while one of its sounds still plays.

#include "game/audio/sound_bank.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct FoundSound {
    std::shared_ptr<SoundBank> bank;
    std::uint32_t container = 0;
    std::size_t position = 0; // of the bank in the list, from 0: sounds of earlier banks win the mixer's slots
};

class SoundBankList {
public:
    // An open bank with the same file name (any letter case, any folder) is returned as it
    // is; otherwise the file is read, parsed and appended.
    std::shared_ptr<SoundBank> openSoundBank(const std::filesystem::path& path);

    // File names first, then header names; the first match in list order.
    std::shared_ptr<SoundBank> findSoundBank(const std::string& name) const;

    // Removes the first bank whose header name matches and returns it, so the caller can
    // tell the mixer which bank closed; nullptr when none matches.
    std::shared_ptr<SoundBank> closeSoundBank(const std::string& name);

    // Empty name: the first bank with a playlist. Otherwise the first bank whose header name
    // matches, or nothing when that bank has no playlist.
    std::shared_ptr<SoundBank> findThemeBank(const std::string& name) const;

    std::optional<FoundSound> findSound(const std::string& identifier) const;

    const std::vector<std::shared_ptr<SoundBank>>& banks() const { return banks_; }

private:
    std::vector<std::shared_ptr<SoundBank>> banks_;
};

} // namespace vorn
