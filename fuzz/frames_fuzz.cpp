// Frame-stream sequences: the input is a list of records, each a u16 length and that many
// bytes, decoded in order into one FrameBuffer as a movie or a walk would. A failed frame
// leaves the buffer's contents unspecified, but the next frame must still decode safely.

#include "game/formats/frame_stream.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    // One buffer for the whole run, emptied at the start of each input: every input still
    // starts from an empty buffer, but a large frame costs no fresh mapping of its planes,
    // no page fault on each of their pages and no unmapping per input.
    static vorn::FrameBuffer frame;
    frame.clear();
    std::size_t p = 0;
    while (size - p >= 2) {
        const std::size_t length = std::min<std::size_t>(data[p] | (data[p + 1] << 8), size - p - 2);
        p += 2;
        // Pictures above a megapixel only slow the search down (a few hundred bytes of
        // unchanged or copied rows fill megabytes); the unit tests cover the largest sizes.
        if (length >= 4) {
            const int height = static_cast<std::int16_t>(data[p] | (data[p + 1] << 8));
            const int width = static_cast<std::int16_t>(data[p + 2] | (data[p + 3] << 8));
            if (static_cast<long long>(height) * width > (1 << 20)) {
                p += length;
                continue;
            }
        }
        try {
            vorn::decodeFrame(frame, {data + p, length});
        } catch (const std::runtime_error&) {
        }
        p += length;
    }
    return 0;
}
