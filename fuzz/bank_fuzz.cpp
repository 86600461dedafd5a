// Sound bank files from arbitrary bytes: opening, every look-up and the theme may fail only
// with the named errors.

#include "game/audio/sound_bank.hpp"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small inputs keep themes small: a byte of repeat run makes 64 samples.
    if (size > (1u << 13)) return 0;
    try {
        const vorn::SoundBank bank(vorn::parseContainer({data, size}), "fuzz.res");
        for (const vorn::SoundRecordName& record : bank.records()) {
            bank.indexOf(record.identifier);
            bank.identifierAt(record.container);
            try {
                bank.decode(record.container);
            } catch (const std::runtime_error&) {
            }
        }
        bank.buildTheme();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
