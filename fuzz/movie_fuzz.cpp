// Movie files from arbitrary bytes: only the named errors may come out; a loaded movie's
// references all name containers that exist.

#include "game/formats/movie_file.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 18)) return 0;
    try {
        const vorn::Movie movie = vorn::parseMovie(vorn::parseContainer({data, size}));
        for (const vorn::MovieSegment& segment : movie.segments)
            for (const vorn::MovieFrame& frame : segment.frames)
                if (frame.picture >= movie.containers.slotCount() || frame.sound >= movie.containers.slotCount())
                    std::abort();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
