#include "game/app/game_viewport.hpp"

#include <algorithm>

namespace vorn {

PresentRect fitRect(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t pictureWidth,
                    std::int32_t pictureHeight, bool integerScaling) {
    if (clientWidth <= 0 || clientHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return {};
    const std::int64_t w = clientWidth, h = clientHeight, pw = pictureWidth, ph = pictureHeight;
    std::int64_t width = 0, height = 0;
    const std::int64_t factor = std::min(h / ph, w / pw);
    if (integerScaling && factor >= 1) {
        width = pw * factor;
        height = ph * factor;
    } else if (h * pw < w * ph) {
        width = h * pw / ph;
        height = h;
    } else {
        width = w;
        height = w * ph / pw;
    }
    const std::int64_t left = (w - width) / 2, top = (h - height) / 2;
    return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(left + width),
            static_cast<std::int32_t>(top + height)};
}

PresentRect viewportRect(std::int32_t clientWidth, std::int32_t clientHeight, bool integerScaling) {
    return fitRect(clientWidth, clientHeight, 512, 384, integerScaling);
}

bool viewportContains(const PresentRect& viewport, std::int32_t clientX, std::int32_t clientY) {
    return clientX >= viewport.left && clientX < viewport.right && clientY >= viewport.top && clientY < viewport.bottom;
}

std::optional<GamePoint> clientToGame(const PresentRect& viewport, std::int32_t clientX, std::int32_t clientY) {
    if (!viewportContains(viewport, clientX, clientY)) return std::nullopt;
    const std::int64_t width = viewport.right - viewport.left, height = viewport.bottom - viewport.top;
    return GamePoint{static_cast<std::int32_t>((clientX - viewport.left) * 512 / width),
                     static_cast<std::int32_t>((clientY - viewport.top) * 384 / height)};
}

} // namespace vorn
