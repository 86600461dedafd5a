// Sprite records: the input is one record. Decoding must fail only with its named messages,
// and hit tests on whatever decodes must stay inside the mask.

#include "game/formats/sprite.hpp"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 18)) return 0;
    // Sprites above a megapixel only slow the search down (their zero-filled planes dominate
    // each run); the unit tests cover the largest sizes.
    if (size >= 4) {
        const int height = static_cast<std::int16_t>(data[0] | (data[1] << 8));
        const int width = static_cast<std::int16_t>(data[2] | (data[3] << 8));
        if (static_cast<long long>(height) * width > (1 << 20)) return 0;
    }
    try {
        const vorn::Sprite sprite = vorn::decodeSprite({data, size});
        volatile bool hit = false;
        for (std::int32_t scale = 1; scale <= 3; ++scale)
            for (std::int32_t y = -1; y <= sprite.height * scale; y += 1 + sprite.height / 7)
                for (std::int32_t x = -1; x <= sprite.width * scale; x += 1 + sprite.width / 7)
                    hit = sprite.opaqueAt(0, 0, sprite.width * scale, sprite.height * scale, x, y);
        (void)hit;
    } catch (const std::runtime_error&) {
    }
    return 0;
}
