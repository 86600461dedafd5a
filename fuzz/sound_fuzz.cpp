// Sound records from arbitrary bytes: only the named errors may come out, and a decoded clip
// has exactly the length its header declares.

#include "game/formats/sound_clip.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    try {
        const vorn::SoundClip clip = vorn::decodeSound({data, size});
        const std::uint32_t length = vorn::readU32({data, size}, 36);
        const std::uint16_t codec = vorn::readU16({data, size}, 26);
        if (clip.samples.size() != (codec == 2 ? length / 2 : length)) std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
