// Movie files from arbitrary bytes: only the named errors may come out; a loaded movie's
// references all name containers that exist. A loaded movie is then played for a bounded
// number of ticks with clocks that creep or leap, clicks anywhere, skips and navigation,
// all chosen from the input's own hash so every run of an input is the same.

#include "game/formats/fnv1a.hpp"
#include "game/formats/movie_file.hpp"
#include "game/movie/movie_player.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

namespace {

// splitmix64: a small, well-mixed sequence from one seed.
struct Choices {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    std::uint64_t below(std::uint64_t n) { return next() % n; }
};

void checkEvents(const vorn::Movie& movie, vorn::MoviePlayer& player) {
    for (const vorn::MovieEvent& event : player.takeEvents())
        for (std::uint32_t container : event.containers)
            if (container >= movie.containers.slotCount()) std::abort();
}

void play(const vorn::Movie& movie, Choices& choices) {
    vorn::MoviePlayer player(movie);
    std::uint64_t clock = 0;
    const std::uint64_t leaps[] = {0, 1, 1, 1, 2, 3, 17, 1000, 1ull << 31, 1ull << 40};
    for (int i = 0; i < 200; ++i) {
        try {
            switch (choices.below(16)) {
            case 0:
                player.resume(clock, choices.below(movie.segments.size() + 1), choices.below(8));
                break;
            case 1:
            case 2:
                player.click(static_cast<std::int32_t>(choices.below(700)) - 30,
                             static_cast<std::int32_t>(choices.below(540)) - 30, clock);
                break;
            case 3:
                if (choices.below(8) == 0) player.skip();
                break;
            case 4:
                if (player.finished()) {
                    std::vector<vorn::MovieReturnPoint> stack(choices.below(7), vorn::MovieReturnPoint{"a.mov", 0, 0});
                    player.nextMovie(stack, "MOVIES/a.mov");
                }
                break;
            default:
                clock += leaps[choices.below(sizeof leaps / sizeof leaps[0])];
                player.tick(clock, choices.below(2) == 0);
                break;
            }
        } catch (const std::runtime_error&) {
        }
        checkEvents(movie, player);
        // The window paints width × height pixels of the image, whatever failed before.
        const std::size_t pixels = static_cast<std::size_t>(player.width()) * static_cast<std::size_t>(player.height());
        if (!player.image().empty() && (player.image().size() != pixels || player.canvas().size() != pixels))
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 18)) return 0;
    try {
        const vorn::Movie movie = vorn::parseMovie(vorn::parseContainer({data, size}));
        for (const vorn::MovieSegment& segment : movie.segments)
            for (const vorn::MovieFrame& frame : segment.frames)
                if (frame.picture >= movie.containers.slotCount() || frame.sound >= movie.containers.slotCount())
                    std::abort();
        Choices choices{vorn::fnv1a64(data, size)};
        play(movie, choices);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
