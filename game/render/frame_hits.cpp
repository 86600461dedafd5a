/*
 * Turns a point of the picture into what lies there, by testing it against the hit regions that
 * composition leaves in a GameFrame. worldHitAt works on a frame the caller already has, while the
 * two install functions hand the host callbacks that compose a fresh frame when called. Those
 * callbacks keep a reference to the host.
 */
#include "game/render/frame_hits.hpp"

#include "game/host/game_host.hpp"

namespace vorn {

bool regionContains(const FrameRegion& region, std::int32_t x, std::int32_t y) {
    if (x < region.left || x >= region.right || y < region.top || y >= region.bottom) return false;
    if (region.mask.empty()) return true;
    // The mask is stored row by row: in a region with left 10, top 5 and right 14, point (12, 6)
    // reads entry 4 * 1 + 2 = 6. A mask too short for the point counts as hollow.
    const std::size_t at = static_cast<std::size_t>(std::int64_t{region.right - region.left} * (y - region.top) + (x - region.left));
    return at < region.mask.size() && region.mask[at] != 0;
}

WorldHit worldHitAt(const GameFrame& frame, const std::string& sceneName, const std::string& flatName, std::int32_t x,
                    std::int32_t y) {
    if (x >= frame.width || y >= frame.height) return {"none", "none"};
    if (const FrameRegion* region = regionAt(frame, x, y)) return {region->kind, region->name};
    if (y < setViewportHeight) return {"scene", sceneName};
    return {"flat", flatName};
}

WorldHit worldHitAt(const GameFrame& frame, const GameHost& host, std::int32_t x, std::int32_t y) {
    return worldHitAt(frame, sceneHitName(host), host.currentFlat, x, y);
}

std::string sceneHitName(const GameHost& host) {
    const SetScene* scene = host.sceneAtStandpoint();
    return scene != nullptr ? foldName(scene->name) : "none";
}

void installFrameHits(GameHost& host) {
    host.setFrameHits([&host](std::int32_t x, std::int32_t y) {
        const GameFrame frame = composeGameFrame(host, nullptr, RestorationSettings{});
        std::vector<GameHost::FrameHit> hits;
        hits.reserve(frame.regions.size());
        // Regions the point misses are listed too, with false, in drawing order.
        for (const FrameRegion& region : frame.regions)
            hits.push_back({region.kind, region.name, regionContains(region, x, y)});
        return hits;
    });
}

void installPropCover(GameHost& host) {
    // Every frame-based test the host needs comes in together, so whoever composes frames
    // for a host installs them all with this one call.
    installFrameHits(host);
    host.setPropCover([&host](const std::set<std::string>& props) {
        GameFrame frame = composeGameFrame(host, nullptr, RestorationSettings{});
        std::vector<FrameRegion> covering;
        for (FrameRegion& region : frame.regions)
            if (region.kind == "prop" && props.count(region.name) != 0) covering.push_back(std::move(region));
        // The returned test owns the covering regions, so many points can be tried without
        // composing again, and it keeps answering for that one moment.
        return std::function<bool(std::int32_t, std::int32_t)>(
            [covering = std::move(covering)](std::int32_t x, std::int32_t y) {
                for (const FrameRegion& region : covering)
                    if (regionContains(region, x, y)) return true;
                return false;
            });
    });
}

} // namespace vorn
