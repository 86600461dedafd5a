/*
 * Centres a picture in an area at its own aspect ratio, using 64-bit products so that large sizes
 * cannot overflow.
 */
#include "shared/picture_fit.hpp"

#include <algorithm>

namespace vorn {

PictureFit fitPicture(std::int32_t areaWidth, std::int32_t areaHeight, std::int32_t pictureWidth,
                      std::int32_t pictureHeight, bool integerScaling) {
    if (areaWidth <= 0 || areaHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
    const std::int64_t w = areaWidth, h = areaHeight, pw = pictureWidth, ph = pictureHeight;
    // For 640x480 in 1920x1080 the factor is min(2, 3) = 2, giving 1280x960 at (320, 60). Without
    // integer scaling the height limits, giving 1440x1080 at (240, 0) and factor 0. A picture
    // larger than the area is also scaled this way.
    std::int64_t width = 0, height = 0, factor = std::min(h / ph, w / pw);
    if (integerScaling && factor >= 1) {
        width = pw * factor;
        height = ph * factor;
    } else if (h * pw < w * ph) {
        factor = 0;
        width = h * pw / ph;
        height = h;
    } else {
        factor = 0;
        width = w;
        height = w * ph / pw;
    }
    const std::int64_t left = (w - width) / 2, top = (h - height) / 2;
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(left + width),
            static_cast<std::int32_t>(top + height), static_cast<std::int32_t>(factor)};
}

} // namespace vorn
