/*
 * Builds a bank's header at fixed offsets and puts it in front of the sound records. Plain sounds
 * come first and loops after them, in the header's identifier list and in the containers alike, so
 * an identifier and its record share one position.
 */
#include "tools/authoring/sound_bank_writer.hpp"

#include "tools/authoring/byte_writer.hpp"
#include "tools/authoring/container_writer.hpp"

#include <stdexcept>

namespace vorn::authoring {

std::vector<std::uint8_t> writeSoundBankHeader(const SoundBankDesign& bank) {
    std::vector<std::uint8_t> header;
    putU16(header, 0);
    putU32(header, bank.version);
    // The two fields above end at byte 6; zeros fill the gap up to the counts at 24.
    header.resize(24, 0);
    putU16(header, static_cast<std::uint16_t>(bank.plainCount.value_or(static_cast<std::int16_t>(bank.plain.size()))));
    putU16(header, static_cast<std::uint16_t>(bank.loopCount.value_or(static_cast<std::int16_t>(bank.loops.size()))));
    putU16(header, static_cast<unsigned>(bank.playlist.size()));
    for (std::int16_t entry : bank.playlist) putU16(header, static_cast<std::uint16_t>(entry));
    // The playlist starts at offset 30, which leaves room for 64 two-byte entries before the name.
    header.resize(158, 0);
    // The name field runs into the first identifier at 186: only 27 characters fit apart.
    if (bank.name.size() > 27) throw std::invalid_argument("bank name longer than 27 characters");
    putPascalString(header, bank.name, 27);
    for (const auto* list : {&bank.plain, &bank.loops})
        for (const BankSound& sound : *list) putPascalString(header, sound.identifier, 23);
    return header;
}

std::vector<std::uint8_t> writeSoundBank(const SoundBankDesign& bank) {
    std::vector<std::vector<std::uint8_t>> containers = {writeSoundBankHeader(bank)};
    for (const auto* list : {&bank.plain, &bank.loops})
        for (const BankSound& sound : *list) containers.push_back(sound.record);
    return writeContainer(containers);
}

} // namespace vorn::authoring
