/*
 * Reads a bank's header once, on construction, into a name, a list of sound identifiers and a
 * playlist of container numbers; sound data is decoded later, on request. Sound numbers are
 * container numbers and start at 1, because container 0 is the header. The constructor checks the
 * header's counts against the container count, and the later lookups rely on that.
 */
#include "game/audio/sound_bank.hpp"

#include "game/audio/theme_builder.hpp"
#include "game/formats/resource_names.hpp"
#include "shared/path_text.hpp"

#include <stdexcept>

namespace vorn {

namespace {

constexpr std::size_t bankNameOffset = 158;
constexpr std::size_t bankNameCapacity = 31;
constexpr std::size_t identifierOffset = 186;
constexpr std::size_t identifierStride = 24;
// One length byte and 23 characters fill the 24-byte stride exactly.
constexpr std::size_t identifierCapacity = 23;
// Entries of two bytes from offset 30 reach 30 + 2 × 64 = 158, where the bank name begins.
constexpr std::uint16_t playlistLimit = 64;

} // namespace

std::string soundBankFileName(const std::filesystem::path& path) {
    const std::filesystem::path::string_type& text = path.native();
    // Written in the path's own character type, which is wide on Windows; the final 0 ends the set
    // for find_last_of.
    const std::filesystem::path::value_type separators[] = {'/', '\\', 0};
    const std::size_t slash = text.find_last_of(separators);
    return pathToSystemText(slash == text.npos ? text : text.substr(slash + 1));
}

// fileName_ is computed from path_, which works because path_ is declared, and so initialised,
// before it.
SoundBank::SoundBank(ResourceContainer containers, std::filesystem::path path)
    : containers_(std::move(containers)), path_(std::move(path)), fileName_(soundBankFileName(path_)) {
    const ResourceBytes header = containers_.record(0);
    if (readU32(header, 2) != 1) throw std::runtime_error("unsupported sound bank version");
    const std::int32_t plain = readS16(header, 24);
    const std::int32_t loops = readS16(header, 26);
    const std::uint16_t playlistLength = readU16(header, 28);
    // Negative counts are refused first, as the casts would turn them into huge values. With 5
    // plain and 3 loop sounds the file must have 9 containers, the header included.
    if (plain < 0 || loops < 0 ||
        containers_.slotCount() != static_cast<std::size_t>(plain) + static_cast<std::size_t>(loops) + 1)
        throw std::runtime_error("sound bank split does not account for containers");
    if (playlistLength > playlistLimit) throw std::runtime_error("sound bank playlist exceeds header");
    name_ = readPascalString(header, bankNameOffset, bankNameCapacity);
    plainCount_ = plain;

    const std::size_t count = static_cast<std::size_t>(plain + loops);
    records_.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        std::string identifier = readPascalString(header, identifierOffset + identifierStride * i, identifierCapacity);
        if (identifier.empty()) throw std::runtime_error("empty sound identifier");
        records_.push_back({std::move(identifier), static_cast<std::uint32_t>(i + 1)});
    }
    // Entries count from 1 within the loop sounds. With 5 plain and 3 loop sounds, entry 2 becomes
    // container 7, while 0 and 4 are skipped. Repeated entries are kept, so a chunk can play more
    // than once.
    for (std::size_t k = 0; k < playlistLength; ++k) {
        const std::int32_t entry = readS16(header, 30 + 2 * k);
        if (entry >= 1 && entry <= loops) playlist_.push_back(static_cast<std::uint32_t>(plain + entry));
    }
}

SoundClip SoundBank::decode(std::uint32_t index) const {
    // Refusing 0 keeps the header from being decoded as a sound.
    if (index == 0 || index > records_.size()) throw std::runtime_error("sound index outside bank");
    return decodeSound(containers_.record(index));
}

// The reference points into the bank and is valid only as long as the bank lives.
const std::string& SoundBank::identifierAt(std::uint32_t index) const {
    if (index == 0 || index > records_.size()) throw std::runtime_error("sound record outside bank");
    return records_[index - 1].identifier;
}

// When identifiers repeat, the lowest container number wins.
std::optional<std::uint32_t> SoundBank::indexOf(const std::string& identifier) const {
    for (const SoundRecordName& record : records_)
        if (sameNameIgnoringCase(record.identifier, identifier)) return record.container;
    return std::nullopt;
}

SoundClip SoundBank::buildTheme(std::uint64_t sampleBudget) const {
    return buildPlayableTheme(*this, sampleBudget).clip;
}

} // namespace vorn
