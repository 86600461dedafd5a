/*
 * Keeps the open banks in a vector and answers each lookup with a linear scan that ignores letter
 * case, so opening order decides between equal names. Opening compares file names, closing
 * compares header names, and findSoundBank tries both.
 */
#include "game/audio/sound_bank_list.hpp"

#include "game/formats/resource_names.hpp"

namespace vorn {

std::shared_ptr<SoundBank> SoundBankList::openSoundBank(const std::filesystem::path& path) {
    const std::string fileName = soundBankFileName(path);
    for (const auto& bank : banks_)
        if (sameNameIgnoringCase(bank->fileName(), fileName)) return bank;
    // Reading and parsing finish before the list is touched, so a file that fails to open leaves
    // it unchanged.
    auto bank = std::make_shared<SoundBank>(openContainer(path), path);
    banks_.push_back(bank);
    return bank;
}

std::shared_ptr<SoundBank> SoundBankList::findSoundBank(const std::string& name) const {
    for (const auto& bank : banks_)
        if (sameNameIgnoringCase(bank->fileName(), name)) return bank;
    // A separate second pass, so that a file name match late in the list beats a header name match
    // earlier on.
    for (const auto& bank : banks_)
        if (sameNameIgnoringCase(bank->name(), name)) return bank;
    return nullptr;
}

std::shared_ptr<SoundBank> SoundBankList::closeSoundBank(const std::string& name) {
    for (auto it = banks_.begin(); it != banks_.end(); ++it) {
        if (!sameNameIgnoringCase((*it)->name(), name)) continue;
        // Taken out before the erase, so the bank survives for the caller.
        std::shared_ptr<SoundBank> closed = std::move(*it);
        banks_.erase(it);
        return closed;
    }
    return nullptr;
}

std::shared_ptr<SoundBank> SoundBankList::findThemeBank(const std::string& name) const {
    for (const auto& bank : banks_) {
        if (name.empty()) {
            if (!bank->playlist().empty()) return bank;
            continue;
        }
        // The first name match ends the search, even if a later bank of that name has a playlist.
        if (sameNameIgnoringCase(bank->name(), name)) return bank->playlist().empty() ? nullptr : bank;
    }
    return nullptr;
}

std::optional<FoundSound> SoundBankList::findSound(const std::string& identifier) const {
    // Positions shift when an earlier bank closes: after the first of three goes, the last is
    // found at 1 instead of 2.
    for (std::size_t position = 0; position < banks_.size(); ++position)
        if (auto index = banks_[position]->indexOf(identifier)) return FoundSound{banks_[position], *index, position};
    return std::nullopt;
}

} // namespace vorn
