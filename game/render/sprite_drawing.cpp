/*
 * Paints one queued sprite into the frame and records which of its pixels input can hit.
 * drawSprite decodes the sprite, works out its size on the picture, clips it, and then takes one
 * of two paths: figures standing in the set go through the scaler with a depth test, flat ones are
 * copied pixel by pixel at their stored size. Both paths write straight into the frame's pixels
 * and fill a region mask, which is appended only when something was drawn. Draws must therefore
 * come in back-to-front order.
 */
#include "game/render/game_frame.hpp"

#include "game/formats/scene_set.hpp"
#include "game/formats/sprite.hpp"
#include "game/render/sprite_scaler.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

constexpr std::int32_t nearestDrawnDepth = 32;
// Compared with nearDistance, which is divided by 64 for the depth test, so thresholds run from 0
// to 24.
constexpr std::int64_t farthestDrawnDistance = 1536;
constexpr std::int64_t largestDrawnSide = 32768;

// The set view's depth at a picture point, compared with the draw's threshold: scenery
// nearer than the figure hides it.
struct DepthTest {
    const FrameBuffer* source = nullptr;
    std::int32_t threshold = 0;
    // The picture point is scaled to the source's own size: with a source 256 columns wide, x =
    // 101 reads column 101 * 256 / 512 = 50. Equal depth leaves the figure visible. Without a
    // depth map, or outside it, nothing is hidden.
    bool passes(std::int32_t x, std::int32_t y) const {
        if (source == nullptr || !source->hasDepth || source->width <= 0 || source->height <= 0) return true;
        const std::int64_t row = std::int64_t{y} * source->height / setViewportHeight;
        const std::int64_t column = std::int64_t{x} * source->width / gameFrameWidth;
        if (row < 0 || column < 0 || row >= source->height || column >= source->width) return true;
        return source->depth[static_cast<std::size_t>(row * source->width + column)] >= threshold;
    }
};

// Gives the restored colours of an actor's sprite, or null to draw the stored ones.
std::shared_ptr<const RestoredFrame> restoredImage(const GameFrame::Draw& draw, const Sprite& sprite,
                                                   const Palette& palette, RestorationCache* cache,
                                                   RestorationSettings settings) {
    if (!draw.actorMode || cache == nullptr || !settings.enabled) return nullptr;
    std::vector<std::uint32_t> colours(sprite.pixels.size());
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = palette[sprite.pixels[i]];
    try {
        auto restored = cache->restore("cast:" + draw.context->openedName, static_cast<std::int32_t>(draw.frame.spriteRecord),
                                       sprite.width, sprite.height, colours, sprite.mask, settings, {});
        // drawSprite indexes the result by stored pixel, so an image of another pixel count cannot
        // be used.
        if (restored && restored->pixels.size() == colours.size()) return restored;
    } catch (const std::runtime_error&) {
        // An image restoration refuses is drawn as it is stored.
    }
    return nullptr;
}

} // namespace

void drawSprite(GameFrame& frame, const GameFrame::Draw& draw, const GameFrame::Camera* camera,
                const FrameBuffer* depthSource, const Palette& palette, RestorationCache* cache,
                RestorationSettings settings) {
    const Sprite sprite = decodeSprite(draw.context->container.record(draw.frame.spriteRecord));
    const std::int64_t W = sprite.width, H = sprite.height;
    const FigureState& state = *draw.state;

    std::int64_t drawnWidth = W, drawnHeight = H, nearDistance = 0;
    if (draw.positioned) {
        // The depth limit also keeps the divisions by draw.depth below away from zero.
        if (draw.depth < nearestDrawnDepth || state.scale < 1 || camera == nullptr) return;
        nearDistance = std::max<std::int64_t>(0, std::int64_t{camera->nearOffset} - state.depthBias + draw.depth);
        if (nearDistance > farthestDrawnDistance) return;
        // With a figure scale of 1000, a frame scale of 200 and depth 100, a sprite 60 wide is
        // drawn 60 * 200 / 100 = 120 wide. Each division drops its remainder.
        const std::int64_t enlargement = std::int64_t{state.scale} * draw.frame.scale / 1000;
        drawnWidth = W * enlargement / draw.depth;
        drawnHeight = H * enlargement / draw.depth;
    }
    // A drawn size of at least 1 also means W and H are not zero, which the divisions below rely
    // on.
    if (drawnWidth < 1 || drawnHeight < 1 || drawnWidth > largestDrawnSide || drawnHeight > largestDrawnSide) return;

    // The origin scales with the sprite: origin 30 of 60 columns drawn 120 wide puts the left edge
    // 60 before draw.x. ScaleJob::run computes the same corner, so region and pixels line up.
    const std::int64_t left = draw.x - sprite.originX * drawnWidth / W;
    const std::int64_t top = draw.y - sprite.originY * drawnHeight / H;
    // The camera's viewport for figures in the set, never more than the picture.
    const std::int32_t clipRight = draw.positioned ? std::min(camera->viewportWidth, frame.width) : frame.width;
    const std::int32_t clipBottom = draw.positioned ? std::min(camera->viewportHeight, frame.height) : frame.height;
    const std::int64_t regionLeft = std::max<std::int64_t>(left, 0);
    const std::int64_t regionTop = std::max<std::int64_t>(top, 0);
    const std::int64_t regionRight = std::min<std::int64_t>(left + drawnWidth, clipRight);
    const std::int64_t regionBottom = std::min<std::int64_t>(top + drawnHeight, clipBottom);
    if (regionLeft >= regionRight || regionTop >= regionBottom) return;

    FrameRegion region;
    region.kind = draw.actorMode ? "actor" : "prop";
    region.name = state.name;
    region.left = static_cast<std::int32_t>(regionLeft);
    region.top = static_cast<std::int32_t>(regionTop);
    region.right = static_cast<std::int32_t>(regionRight);
    region.bottom = static_cast<std::int32_t>(regionBottom);
    const std::size_t regionWidth = static_cast<std::size_t>(regionRight - regionLeft);
    // All hollow at first. The size is never zero here, which matters because an empty mask would
    // mean solid throughout.
    region.mask.assign(regionWidth * static_cast<std::size_t>(regionBottom - regionTop), 0);

    const auto restored = restoredImage(draw, sprite, palette, cache, settings);
    const DepthTest depth{depthSource, static_cast<std::int32_t>(nearDistance / 64)};
    bool drawn = false;
    std::uint32_t* pixels = frame.pixels.data();
    const std::size_t stride = static_cast<std::size_t>(frame.width);

    if (draw.positioned) {
        ScaleTarget target;
        target.clipTop = 0;
        target.clipLeft = 0;
        target.clipBottom = clipBottom;
        target.clipRight = clipRight;
        if (depthSource != nullptr && depthSource->hasDepth)
            target.accept = [&depth](std::int32_t x, std::int32_t y) { return depth.passes(x, y); };
        // Writes without a bounds check: the scaler keeps to the clip rectangle, which lies inside
        // the frame.
        target.write = [&](std::int32_t x, std::int32_t y, std::uint8_t value) {
            pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] = palette[value];
            drawn = true;
        };
        // Called after write for the same pixel, so the restored colour replaces the palette one.
        if (restored)
            target.writeRestored = [&](std::int32_t x, std::int32_t y, std::int32_t index) {
                pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
                    restored->pixels[static_cast<std::size_t>(index)];
            };
        drawScaledSprite(sprite, draw.x, draw.y, static_cast<std::int32_t>(drawnWidth), static_cast<std::int32_t>(drawnHeight),
                         false, target);
        if (drawn) {
            // Sprite::opaqueAt for every pixel of the region, its column and row maps made once:
            // the column one left of the drawing mapping (held at 0), as the game's hit test does.
            std::vector<std::size_t> columns(regionWidth);
            for (std::int64_t x = regionLeft; x < regionRight; ++x)
                columns[static_cast<std::size_t>(x - regionLeft)] =
                    static_cast<std::size_t>(std::max<std::int64_t>((x - left) * W / drawnWidth - 1, 0));
            for (std::int64_t y = regionTop; y < regionBottom; ++y) {
                // The division must yield a whole source row before the multiplication by W, so
                // the order of operations matters.
                const std::uint8_t* maskRow = sprite.mask.data() + static_cast<std::size_t>((y - top) * H / drawnHeight * W);
                std::uint8_t* regionRow = region.mask.data() + static_cast<std::size_t>(y - regionTop) * regionWidth;
                // Testing the depth again keeps the parts behind scenery from being hit.
                for (std::size_t i = 0; i < regionWidth; ++i)
                    if (maskRow[columns[i]] != 0 && depth.passes(static_cast<std::int32_t>(regionLeft + static_cast<std::int64_t>(i)),
                                                                 static_cast<std::int32_t>(y)))
                        regionRow[i] = 1;
            }
        }
    } else {
        // Here the drawn size equals the stored size, so the mapping only undoes the clipping
        // offset; no depth is tested.
        for (std::int64_t y = regionTop; y < regionBottom; ++y) {
            const std::size_t row = static_cast<std::size_t>((y - top) * H / drawnHeight);
            for (std::int64_t x = regionLeft; x < regionRight; ++x) {
                const std::size_t column = static_cast<std::size_t>((x - left) * W / drawnWidth);
                const std::size_t index = row * static_cast<std::size_t>(W) + column;
                if (sprite.mask[index] == 0) continue;
                pixels[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] =
                    restored ? restored->pixels[index] : palette[sprite.pixels[index]];
                region.mask[static_cast<std::size_t>(y - regionTop) * regionWidth + static_cast<std::size_t>(x - regionLeft)] = 1;
                drawn = true;
            }
        }
    }
    // A sprite wholly transparent or hidden leaves no region.
    if (drawn) frame.regions.push_back(std::move(region));
}

} // namespace vorn
