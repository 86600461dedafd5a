/*
 * Paints a palette-indexed landscape layer by layer, each layer overwriting the colour and depth
 * of what lies behind it. drawScene goes from sky through hills, ground and buildings to a fence,
 * with a seeded generator supplying the variation. Its draws must keep their order and number,
 * because one draw more or less changes what is drawn after it. makeWalkSequence relies on this to
 * get the same scene in each frame at another shift.
 */
#include "tools/authoring/sample_pictures.hpp"

#include <algorithm>

namespace vorn::authoring {

namespace {

// A xorshift generator with 64 bits of state that returns the upper half of the multiplied state.
// The added constant starts seed 0 at a nonzero state; from zero the shifts would yield only
// zeros.
class PictureRandom {
public:
    explicit PictureRandom(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
    std::uint32_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return static_cast<std::uint32_t>((state_ * 2685821657736338717ull) >> 32);
    }
    // Gives 0 to bound - 1. The bound must be positive, as zero would divide by zero; callers wrap
    // computed sizes in std::max(1, ...).
    std::int32_t below(std::int32_t bound) { return static_cast<std::int32_t>(next() % static_cast<std::uint32_t>(bound)); }

private:
    std::uint64_t state_;
};

struct Canvas {
    IndexedFrame& frame;
    void put(std::int32_t x, std::int32_t y, std::uint8_t value, std::uint8_t depth) {
        if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return;
        const std::size_t i = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) + static_cast<std::size_t>(x);
        frame.pixels[i] = value;
        if (!frame.depth.empty()) frame.depth[i] = depth;
    }
};

void drawScene(IndexedFrame& frame, std::uint64_t seed, std::int32_t shift) {
    PictureRandom random(seed);
    Canvas canvas{frame};
    const std::int32_t w = frame.width;
    const std::int32_t h = frame.height;
    const std::int32_t horizon = h * 5 / 12;
    // Sky: a vertical gradient over 24 palette entries, dithered where bands meet.
    PictureRandom dither(seed + 1);
    for (std::int32_t y = 0; y < horizon; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t level = y * 24 * 4 / std::max(1, horizon);
            // The two low bits of level are the chance, in quarters, of taking the next band. With
            // horizon 100 and y 10, level is 9: band 2, and about one pixel in four gets band 3.
            const std::int32_t band = level / 4 + ((level & 3) > dither.below(4) ? 1 : 0);
            canvas.put(x, y, static_cast<std::uint8_t>(16 + band), 255);
        }
    // Hills: a smooth silhouette in two colours.
    const std::int32_t phase = random.below(1000);
    for (std::int32_t x = 0; x < w; ++x) {
        // A zigzag: with m = (x * 7 + phase) % 97 the hill rises 20 + |m - 48| / 3 rows above the
        // horizon, so 36 at m = 0 and 20 at m = 48.
        const std::int32_t top = horizon - 20 - ((x * 7 + phase) % 97 > 48 ? (x * 7 + phase) % 97 - 48 : 48 - (x * 7 + phase) % 97) / 3;
        for (std::int32_t y = std::max(0, top); y < horizon; ++y)
            canvas.put(x, y, static_cast<std::uint8_t>(y - top < 6 ? 60 : 61), 220);
    }
    // Ground: texture of a few neighbouring colours, rows of equal depth nearer at the bottom.
    for (std::int32_t y = horizon; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t tile = ((x + shift) / 16 + y / 8) & 1;
            // Depth falls from 200 at the horizon towards 20 at the bottom. At h = 240 the horizon
            // is 100 and the last row gets 200 - 178 = 22.
            canvas.put(x, y, static_cast<std::uint8_t>(80 + tile * 4 + random.below(3)),
                       static_cast<std::uint8_t>(200 - (y - horizon) * 180 / std::max(1, h - horizon)));
        }
    // Buildings: flat walls with rows of windows, drawn front to back by depth order.
    const std::int32_t buildings = 3 + random.below(4);
    for (std::int32_t b = 0; b < buildings; ++b) {
        // The shift moves the wall without taking a draw, so a seed gives the same buildings in
        // each frame of a walk.
        const std::int32_t left = random.below(std::max(1, w)) - w / 8 - shift;
        const std::int32_t width = w / 10 + random.below(std::max(1, w / 5));
        const std::int32_t bottom = horizon + random.below(std::max(1, h / 3));
        const std::int32_t top = bottom - h / 6 - random.below(std::max(1, h / 3));
        const std::uint8_t wall = static_cast<std::uint8_t>(120 + 8 * random.below(8));
        // Later buildings paint over earlier ones and get a smaller depth, which on the ground
        // also means nearer.
        const std::uint8_t depth = static_cast<std::uint8_t>(150 - b * 10);
        for (std::int32_t y = top; y < bottom; ++y)
            for (std::int32_t x = left; x < left + width; ++x) {
                const bool window = (x - left) % 12 >= 4 && (x - left) % 12 < 9 && (y - top) % 16 >= 5 && (y - top) % 16 < 12;
                const bool brick = ((x - left) + ((y - top) / 4) * 2) % 8 == 0;
                canvas.put(x, y, window ? static_cast<std::uint8_t>(200 + ((y - top) / 16) % 2) : brick ? static_cast<std::uint8_t>(wall + 1) : wall, depth);
            }
    }
    // A fence of alternating posts: a two-pixel pattern.
    const std::int32_t fence = horizon + (h - horizon) / 2;
    for (std::int32_t y = fence; y < std::min(h, fence + 10); ++y)
        for (std::int32_t x = 0; x < w; ++x) canvas.put(x, y, static_cast<std::uint8_t>(((x + shift) & 1) ? 40 : 41), 90);
}

} // namespace

IndexedFrame makeScenePicture(std::int32_t width, std::int32_t height, std::uint64_t seed, bool withDepth) {
    IndexedFrame frame;
    frame.width = width;
    frame.height = height;
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    frame.pixels.assign(size, 0);
    if (withDepth) frame.depth.assign(size, 0);
    drawScene(frame, seed, 0);
    return frame;
}

std::vector<IndexedFrame> makeWalkSequence(std::int32_t width, std::int32_t height, std::uint64_t seed,
                                           int frames, bool withDepth) {
    std::vector<IndexedFrame> sequence;
    for (int f = 0; f < frames; ++f) {
        IndexedFrame frame = makeScenePicture(width, height, seed, withDepth);
        // Sky and ground together repaint each pixel, so nothing of the unshifted first drawing
        // remains.
        drawScene(frame, seed, f * 3);
        sequence.push_back(std::move(frame));
    }
    return sequence;
}

} // namespace vorn::authoring
