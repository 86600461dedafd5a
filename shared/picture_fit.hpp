#pragma once
// The fit rectangle both programs use for the 512 × 384 picture (and the game for movies): a
// whole-number enlargement when integer scaling is on and the picture fits at least once,
// otherwise the largest size that keeps the aspect ratio, centred with black bars.

#include <cstdint>

namespace vorn {

struct PictureFit {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
    std::int32_t factor = 0; // the whole-number enlargement, 0 for an aspect fit

    std::int32_t width() const { return right - left; }
    std::int32_t height() const { return bottom - top; }
};

// All zero when any size is not positive; 64-bit products, integer division.
PictureFit fitPicture(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t pictureWidth,
                      std::int32_t pictureHeight, bool integerScaling);

} // namespace vorn
