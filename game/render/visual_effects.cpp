/*
 * Draws one frame of a transition by choosing, for each pixel, between the old picture and the new
 * one. The step becomes band sizes that grow linearly, and most effects only test (x, y) against
 * those bands. The four slides, 24005 to 24008, also shift where the target is read, so the new
 * picture moves in. Nothing is kept between calls, so steps can be drawn in any order.
 */
#include "game/render/visual_effects.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

std::int32_t effectSteps(std::int32_t effect, std::int32_t height) {
    if (effect < firstVisualEffect || effect > lastVisualEffect || height <= 0)
        throw std::runtime_error("invalid visual effect");
    // Each count belongs with the band size used in renderEffectStep, so change the two together.
    // At width 640, effect 24001 adds 41 columns per side and step, and 8 steps give 328, past the
    // middle at 320.
    switch (effect) {
    case 24001:
    case 24002:
        return 8;
    case 24003:
        return 6;
    case 24004:
        return 16;
    case 24009:
        return height / 8 + 1;
    case 24014:
        return 1;
    default:
        return 15;
    }
}

void renderEffectStep(std::int32_t effect, std::int32_t width, std::int32_t height, std::int32_t step,
                      std::span<const std::uint32_t> source, std::span<const std::uint32_t> target,
                      std::span<std::uint32_t> output) {
    if (width <= 0 || height <= 0) throw std::runtime_error("invalid effect canvas");
    const std::int32_t steps = effectSteps(effect, height);
    const std::size_t area = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (source.size() < area || target.size() < area || output.size() < area)
        throw std::runtime_error("invalid effect canvas");

    // A step past the end repeats the last frame, and a negative one acts as step 0, where every
    // test below fails and the source shows.
    const std::int64_t p = std::clamp(step, 0, steps);
    const std::int64_t W = width, H = height;
    const std::int64_t bw = (W / 16 + 1) * p;
    const std::int64_t bh = (H / 16 + 1) * p;
    const auto at = [&](std::int64_t x, std::int64_t y) { return static_cast<std::size_t>(y * W + x); };

    for (std::int64_t y = 0; y < H; ++y) {
        for (std::int64_t x = 0; x < W; ++x) {
            // Where the target shows, and which of its pixels: (tx, ty).
            bool shown = false;
            std::int64_t tx = x, ty = y;
            switch (effect) {
            case 24001:
                shown = x < bw || x >= W - bw;
                break;
            case 24002:
                shown = W / 2 - bw <= x && x < W / 2 + bw;
                break;
            case 24003: {
                const std::int64_t a = (W / 12 + 1) * p, b = (H / 12 + 1) * p;
                shown = x < a || x >= W - a || y < b || y >= H - b;
                break;
            }
            case 24004: {
                const std::int64_t a = (W / 32 + 1) * p, b = (H / 32 + 1) * p;
                shown = W / 2 - a <= x && x < W / 2 + a && H / 2 - b <= y && y < H / 2 + b;
                break;
            }
            case 24005: {
                // The clamp keeps ty inside the picture: on small canvases bh passes H, as with H
                // = 16, where step 15 gives 30. With H = 480, step 1 gives c = 31, so row 0 shows
                // target row 449.
                const std::int64_t c = std::min(bh, H);
                shown = y < c;
                ty = y + H - c;
                break;
            }
            case 24006: {
                const std::int64_t c = std::min(bh, H);
                shown = y >= H - c;
                ty = y - (H - c);
                break;
            }
            case 24007: {
                const std::int64_t c = std::min(bw, W);
                shown = x < c;
                tx = x + W - c;
                break;
            }
            case 24008: {
                const std::int64_t c = std::min(bw, W);
                shown = x >= W - c;
                tx = x - (W - c);
                break;
            }
            case 24009:
                // Without the p > 0 test, step 0 would already show the first row of each blind.
                // At H = 480 a blind is 61 rows high and step 1 uncovers two of them.
                shown = p > 0 && (y % (H / 8 + 1)) < p + 1;
                break;
            case 24010:
                shown = y < bh;
                break;
            case 24011:
                shown = y >= H - bh;
                break;
            case 24012:
                shown = x < bw;
                break;
            case 24013:
                shown = x >= W - bw;
                break;
            default: // 24014, the cut
                shown = p > 0;
                break;
            }
            output[at(x, y)] = shown ? target[at(tx, ty)] : source[at(x, y)];
        }
    }
}

} // namespace vorn
