/*
 * Places the game picture in the client area and maps client points back into it, using the same
 * rectangle both ways.
 */
#include "game/app/game_viewport.hpp"

#include "shared/picture_fit.hpp"

namespace vorn {

PresentRect fitRect(std::int32_t clientWidth, std::int32_t clientHeight, std::int32_t pictureWidth,
                    std::int32_t pictureHeight, bool integerScaling) {
    const PictureFit fit = fitPicture(clientWidth, clientHeight, pictureWidth, pictureHeight, integerScaling);
    return {fit.left, fit.top, fit.right, fit.bottom};
}

PresentRect viewportRect(std::int32_t clientWidth, std::int32_t clientHeight, bool integerScaling) {
    return fitRect(clientWidth, clientHeight, 512, 384, integerScaling);
}

bool viewportContains(const PresentRect& viewport, std::int32_t clientX, std::int32_t clientY) {
    // Right and bottom are exclusive, and an empty rectangle contains no point.
    return clientX >= viewport.left && clientX < viewport.right && clientY >= viewport.top && clientY < viewport.bottom;
}

std::optional<GamePoint> clientToGame(const PresentRect& viewport, std::int32_t clientX, std::int32_t clientY) {
    // This test also keeps the divisions below from a zero width or height.
    if (!viewportContains(viewport, clientX, clientY)) return std::nullopt;
    const std::int64_t width = viewport.right - viewport.left, height = viewport.bottom - viewport.top;
    // Division rounds down. In a viewport 1024 wide starting at 0, client x 1023 gives 1023 * 512
    // / 1024 = 511, the last game column.
    return GamePoint{static_cast<std::int32_t>((clientX - viewport.left) * 512 / width),
                     static_cast<std::int32_t>((clientY - viewport.top) * 384 / height)};
}

} // namespace vorn
