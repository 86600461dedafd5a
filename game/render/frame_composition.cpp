/*
 * Turns the host's current state into one picture and finds which region of a finished picture
 * lies under a point. composeGameFrame settles the palette, paints the stage backdrop, then the
 * set view over it, and derives the camera. collectVisibleEntities then picks a frame for each
 * visible figure through choosePoseFrame, places it with projectPoint or by its own coordinates,
 * and the sorted lists are drawn from far to near. Angles are 256ths of a turn throughout, and
 * sines and cosines are integers scaled by 16384. The draw lists point into the host's tables and
 * resources, so the host must stay unchanged until drawing ends.
 */
#include "game/render/game_frame.hpp"

#include "game/formats/frame_stream.hpp"
#include "game/formats/scene_set.hpp"
#include "game/host/figure_order.hpp"
#include "game/host/game_host.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace vorn {

namespace {

constexpr std::int32_t showSetProperty = 16007;
constexpr std::int32_t showStageProperty = 16008;
// Properties 30000 to 30255 each replace one palette entry: 30005 sets entry 5.
constexpr std::int32_t firstPaletteOverride = 30000;
// The fixed-point value of 1.0 in the sine and cosine tables; a product with one table value is
// divided by it once.
constexpr std::int32_t frameScaleDivisor = 16384;
// A sideways offset d at depth z lands d * 310 / z pixels from the centre, so at depth 310 one
// world unit is one pixel.
constexpr std::int32_t projectionFocus = 310;

// One entry per 256th of a turn, rounded to the nearest integer: sine[64] is 16384 and sine[32] is
// 11585.
struct TrigTable {
    std::array<std::int32_t, 256> sine{};
    std::array<std::int32_t, 256> cosine{};
    TrigTable() {
        for (int a = 0; a < 256; ++a) {
            const double radians = a * 2.0 * std::numbers::pi / 256.0;
            sine[static_cast<std::size_t>(a)] = static_cast<std::int32_t>(std::lround(std::sin(radians) * frameScaleDivisor));
            cosine[static_cast<std::size_t>(a)] = static_cast<std::int32_t>(std::lround(std::cos(radians) * frameScaleDivisor));
        }
    }
};

// Built on the first call, so it does not depend on the order in which static objects are
// initialised.
const TrigTable& trig() {
    static const TrigTable table;
    return table;
}

// A missing key throws instead of counting as false, so callers look a property up only once the
// resource it governs is open.
bool propertyTrue(const GameHost& host, std::int32_t key) {
    const auto found = host.properties.find(key);
    if (found == host.properties.end()) throw std::runtime_error("invalid map<K, T> key");
    return found->second.number != 0;
}

// Saturates instead of wrapping: a point at very small depth can project far outside 32 bits and
// must stay on its own side of the screen.
std::int32_t clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Circular distance between two angles in 256ths of a turn.
std::int32_t angleDistance(std::int32_t angle, std::int32_t wanted) {
    // The remainder of a negative number is negative in C++, hence the second step. Angle 10
    // against 250 gives -240, then 16.
    const std::int32_t d = static_cast<std::int32_t>(((std::int64_t{angle} - wanted) % 256 + 256) % 256);
    // The shorter way round, 0 to 128.
    return std::min(d, 256 - d);
}

// The bearing from a figure to the camera, in 256ths of a turn.
std::int32_t bearingToCamera(const GameFrame::Camera& camera, const FigureState& state) {
    const std::int32_t dx = wrap16(std::int64_t{camera.x} - state.x);
    const std::int32_t dy = wrap16(std::int64_t{camera.y} - state.y);
    // With both differences zero the ratio below would divide by zero.
    if (dx == 0 && dy == 0) return 0;
    if (dy == 0) return dx > 0 ? 0 : 128;
    if (dx == 0) return dy > 0 ? 64 : 192;
    const std::int32_t ax = std::abs(dx), ay = std::abs(dy);
    // Shorter leg over longer leg in 512ths, so the arctangent only covers the first eighth of a
    // turn and the next lines mirror it into place. For dx = -100, dy = 200 the ratio is 256 and a
    // is 18; ay being longer makes it 46, and negative dx makes it 82.
    const std::int32_t ratio = std::min(ax, ay) * 512 / std::max(ax, ay);
    std::int32_t a = static_cast<std::int32_t>(std::floor(std::atan(ratio / 512.0) * 128.0 / std::numbers::pi));
    if (ax < ay) a = 64 - a;
    if (dx < 0) a = 128 - a;
    if (dy < 0) a = 256 - a;
    // Brings 256 back to 0, which arises when dy is negative but too small against dx to give an
    // angle.
    return ((a % 256) + 256) % 256;
}

} // namespace

// The mask accepts any angle, negative ones included: -64 reads entry 192.
std::int32_t cameraSine(std::int32_t angle) { return trig().sine[static_cast<std::size_t>(angle & 255)]; }
std::int32_t cameraCosine(std::int32_t angle) { return trig().cosine[static_cast<std::size_t>(angle & 255)]; }

// Rotates the offset from the camera into depth along the view and distance across it, then
// divides by depth. At angle 0 a point 620 ahead and 100 across lands 100 * 310 / 620 = 50 pixels
// from centreX.
ProjectedPoint projectPoint(const GameFrame::Camera& camera, std::int32_t px, std::int32_t py, std::int32_t pz) {
    const std::int64_t s = cameraSine(camera.angle), c = cameraCosine(camera.angle);
    const std::int64_t dx = std::int64_t{px} - camera.x, dy = std::int64_t{py} - camera.y;
    ProjectedPoint point;
    point.depth = (s * dy + c * dx) / frameScaleDivisor;
    // Returns before the divisions below. x and y are then not projected, so callers must test
    // depth before using them.
    if (point.depth <= 0) return point;
    point.x = ((c * dy - s * dx) / frameScaleDivisor) * projectionFocus / point.depth + camera.centreX;
    point.y = (std::int64_t{camera.height} - pz) * projectionFocus / point.depth + camera.centreY;
    return point;
}

// By view angle, the play list holds step numbers and the angle picks among the frames of that
// step. Otherwise the angle is picked first and the play list holds indices into the frames
// sharing it.
std::optional<PoseFrame> choosePoseFrame(const ResourcePose& pose, const FigureState& state,
                                         const GameFrame::Camera* camera, bool byViewAngle) {
    // A negative step counts as 0, which keeps the remainders below valid as indices.
    const std::int64_t n = std::max(state.animStep, 0);
    const auto& playList = pose.playList;
    const std::size_t count = pose.frames.size();
    if (byViewAngle) {
        const std::int32_t step = playList.empty() ? 0 : playList[static_cast<std::size_t>(n % static_cast<std::int64_t>(playList.size()))];
        std::int32_t wanted = state.facing;
        // The facing relative to the direction of the camera: a figure looking straight at it
        // wants angle 0, and facing 70 with bearing 64 wants 6.
        if (camera != nullptr) wanted = static_cast<std::int32_t>(((std::int64_t{state.facing} - bearingToCamera(*camera, state)) % 256 + 256) % 256);
        const PoseFrame* best = nullptr;
        std::int32_t bestDistance = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const PoseFrame& frame = pose.frames[i];
            if (frame.step != step) continue;
            const std::int32_t distance = angleDistance(frame.viewAngle, wanted);
            // Strictly less, so the earlier frame wins a tie: with 32 wanted, frames at 0 and 64
            // are equally far.
            if (best == nullptr || distance < bestDistance) {
                best = &frame;
                bestDistance = distance;
            }
        }
        if (best == nullptr) return std::nullopt;
        return *best;
    }
    const PoseFrame* nearest = nullptr;
    std::int32_t nearestDistance = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t distance = angleDistance(pose.frames[i].viewAngle, state.facing);
        if (nearest == nullptr || distance < nearestDistance) {
            nearest = &pose.frames[i];
            nearestDistance = distance;
        }
    }
    if (nearest == nullptr) return std::nullopt;
    std::vector<const PoseFrame*> gathered;
    for (std::size_t i = 0; i < count; ++i)
        if (pose.frames[i].viewAngle == nearest->viewAngle) gathered.push_back(&pose.frames[i]);
    if (gathered.size() < 2) return *nearest;
    const std::int64_t size = static_cast<std::int64_t>(gathered.size());
    // One bad entry discards the whole list, and the frames then cycle in pose order. With three
    // frames at step 5, the list 0, 2, 1, 2 gives entry 5 % 4 = 1, so frame 2; the list 0, 3 is
    // unusable and 5 % 3 also gives frame 2.
    const bool usable = playList.size() >= 2 && std::all_of(playList.begin(), playList.end(), [&](std::int32_t entry) {
                            return entry >= 0 && entry < size;
                        });
    if (!usable) return *gathered[static_cast<std::size_t>(n % size)];
    return *gathered[static_cast<std::size_t>(playList[static_cast<std::size_t>(n % static_cast<std::int64_t>(playList.size()))])];
}

// Appends to the lists without clearing them, so actors and props can share one pair. A missing
// resource, template or named pose throws; a figure with no fitting frame or out of view is
// skipped.
void collectVisibleEntities(const GameHost& host, const FigureTable& entities, bool actorMode,
                            const CompositionView& view, DrawLists& lists) {
    const ContextKind kind = actorMode ? ContextKind::cast : ContextKind::shop;
    // In name order: figures at the same depth are drawn in it.
    std::vector<const FigureTable::value_type*> visible;
    for (const auto& entry : entities)
        if (entry.second.visible) visible.push_back(&entry);
    sortByName(visible);
    for (const FigureTable::value_type* entry : visible) {
        const FigureState& state = entry->second;
        const std::string& entity = state.owner.entity;
        const ResourceContext* context = nullptr;
        for (const auto& resource : host.openResources)
            if (resource->kind == kind && resource->openedName == entity) {
                context = resource.get();
                break;
            }
        if (context == nullptr) throw std::runtime_error("visible entity resource missing: " + state.name);
        const std::string& templateName = state.owner.hasTemplate ? state.owner.templateName : state.name;
        const ResourceTemplate* figureTemplate = findTemplate(*context, templateName);
        if (figureTemplate == nullptr) throw std::runtime_error("visible entity template missing: " + state.name);
        const ResourcePose* pose = nullptr;
        // No pose name means the template's first pose.
        if (state.pose.empty()) {
            if (figureTemplate->poses.empty()) continue;
            pose = &figureTemplate->poses[0];
        } else {
            pose = findPose(*figureTemplate, state.pose);
            if (pose == nullptr) throw std::runtime_error("visible entity pose missing: " + state.name + "/" + state.pose);
        }
        // Positioned figures need their own set to be the open one; the others belong to the
        // stage.
        if (state.positioned) {
            if (!view.showSet || host.openSet == nullptr || foldName(state.setName) != foldName(host.openSet->scriptName))
                continue;
        } else if (!view.showStage) {
            continue;
        }
        const GameFrame::Camera* camera = state.positioned ? view.camera : nullptr;
        const auto frame = choosePoseFrame(*pose, state, camera, actorMode);
        if (!frame) continue;
        GameFrame::Draw draw;
        draw.context = context;
        draw.frame = *frame;
        draw.state = &state;
        draw.actorMode = actorMode;
        draw.positioned = state.positioned;
        if (state.positioned) {
            if (view.camera == nullptr) continue;
            const ProjectedPoint point = projectPoint(*view.camera, state.x, state.y, state.z);
            if (point.depth <= 0) continue;
            draw.x = clamp32(point.x);
            draw.y = clamp32(point.y);
            draw.depth = clamp32(point.depth);
            lists.positioned.push_back(draw);
        } else {
            draw.x = state.x;
            draw.y = state.y;
            // Not projected; the distance only serves as the sorting key here.
            draw.depth = state.distance;
            lists.flat.push_back(draw);
        }
    }
}

GameFrame composeGameFrame(const GameHost& host, RestorationCache* cache, RestorationSettings settings) {
    GameFrame frame;
    if (const auto items = host.textItems.find(host.currentFlat); items != host.textItems.end())
        frame.overlays = items->second;

    const bool showSet = host.openSet != nullptr && propertyTrue(host, showSetProperty);
    const ResourceTemplate* flat = host.openStage != nullptr ? findTemplate(*host.openStage, host.currentFlat) : nullptr;
    const bool showStage = flat != nullptr && propertyTrue(host, showStageProperty);

    Palette palette{};
    if (showSet)
        palette = host.openSet->palettes[0];
    else if (host.openStage != nullptr)
        palette = host.openStage->palette;
    // Entries 0 to 127 stay the set's, 128 to 255 become the stage's.
    if (showSet && showStage)
        std::copy(host.openStage->palette.begin() + 128, host.openStage->palette.end(), palette.begin() + 128);
    // Applied last, so an override wins over both palettes. The key range keeps the index within 0
    // to 255.
    for (auto it = host.properties.lower_bound(firstPaletteOverride);
         it != host.properties.end() && it->first < firstPaletteOverride + 256; ++it)
        palette[static_cast<std::size_t>(it->first - firstPaletteOverride)] = static_cast<std::uint32_t>(it->second.number);

    if (showStage && flat->backdropRecord != 0) {
        FrameBuffer backdrop;
        decodeFrame(backdrop, host.openStage->container.record(flat->backdropRecord));
        // Only the common area is copied; each side steps by its own width.
        const std::int32_t rows = std::min(backdrop.height, frame.height);
        const std::int32_t columns = std::min(backdrop.width, frame.width);
        for (std::int32_t y = 0; y < rows; ++y) {
            const std::uint8_t* source = backdrop.pixels.data() + static_cast<std::size_t>(y) * backdrop.width;
            std::uint32_t* target = frame.pixels.data() + static_cast<std::size_t>(y) * frame.width;
            for (std::int32_t x = 0; x < columns; ++x) target[x] = palette[source[x]];
        }
        // The empty mask makes the whole rectangle count in regionAt.
        for (const StageButton& button : flat->buttons)
            frame.regions.push_back({"button", foldName(button.name), button.left, button.top, button.right, button.bottom, {}});
    }

    std::optional<GameFrame::Camera> camera;
    // Declared outside the block because setView may point to it until the sprites are drawn.
    FrameBuffer standing;
    const FrameBuffer* setView = nullptr;
    if (showSet) {
        const SceneSet& set = *host.openSet;
        if (host.standpoint.facing < 1 || host.standpoint.facing > 4) throw std::runtime_error("invalid camera facing");
        if (host.motionFrame) {
            setView = &*host.motionFrame;
        } else {
            standingView(set, host.standpoint, standing);
            setView = &standing;
        }
        if (setView->width > 0 && setView->height > 0) {
            const std::int32_t viewRows = setViewportHeight;
            // The same view column for every row: the stretch's column map is made once.
            std::vector<std::uint32_t> columns(static_cast<std::size_t>(frame.width));
            for (std::int32_t j = 0; j < frame.width; ++j)
                columns[static_cast<std::size_t>(j)] = static_cast<std::uint32_t>(std::int64_t{j} * setView->width / frame.width);
            // Only the top setViewportHeight rows are overwritten; the backdrop stays visible
            // below them.
            for (std::int32_t i = 0; i < viewRows; ++i) {
                const std::uint8_t* source =
                    setView->pixels.data() + static_cast<std::size_t>(std::int64_t{i} * setView->height / viewRows) * setView->width;
                std::uint32_t* target = frame.pixels.data() + static_cast<std::size_t>(i) * frame.width;
                for (std::int32_t j = 0; j < frame.width; ++j) target[j] = palette[source[columns[static_cast<std::size_t>(j)]]];
            }
        }
        GameFrame::Camera view;
        view.angle = facingAngle(host.standpoint.facing);
        const std::int64_t s = cameraSine(view.angle), c = cameraCosine(view.angle);
        // Starts from the middle of the 256-unit cell and moves back against the view direction.
        // Column 3, cosine 16384 and a set-back of 100 give 768 - 100 + 128 = 796.
        view.x = clamp32(std::int64_t{host.standpoint.column} * 256 - c * set.cameraSetBack / frameScaleDivisor + 128);
        view.y = clamp32(std::int64_t{host.standpoint.row} * 256 - s * set.cameraSetBack / frameScaleDivisor + 128);
        view.height = set.cameraHeight;
        view.nearOffset = 128 - set.cameraSetBack;
        // Replaces position and angle only; height and nearOffset stay the set's.
        if (host.cameraOverride) {
            view.x = host.cameraOverride->x;
            view.y = host.cameraOverride->y;
            view.angle = host.cameraOverride->angle;
        }
        camera = view;
    }

    const CompositionView view{camera ? &*camera : nullptr, showSet, showStage};
    DrawLists lists;
    // Actors go in before props, so at equal depth the stable sort leaves props to be drawn over
    // actors.
    collectVisibleEntities(host, host.actorStates, true, view, lists);
    collectVisibleEntities(host, host.propStates, false, view, lists);
    const auto fartherFirst = [](const GameFrame::Draw& a, const GameFrame::Draw& b) { return a.depth > b.depth; };
    std::stable_sort(lists.positioned.begin(), lists.positioned.end(), fartherFirst);
    std::stable_sort(lists.flat.begin(), lists.flat.end(), fartherFirst);
    for (const GameFrame::Draw& draw : lists.positioned)
        drawSprite(frame, draw, view.camera, setView, palette, cache, settings);
    // Flat figures come after all positioned ones, whatever their depth, and get neither camera
    // nor set view.
    for (const GameFrame::Draw& draw : lists.flat) drawSprite(frame, draw, nullptr, nullptr, palette, cache, settings);
    return frame;
}

// Searches from the last region added, so later ones lie on top. The result points into the
// frame's own list and is valid only while that list is unchanged.
const FrameRegion* regionAt(const GameFrame& frame, std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return nullptr;
    for (auto it = frame.regions.rbegin(); it != frame.regions.rend(); ++it) {
        const FrameRegion& region = *it;
        if (x < region.left || x >= region.right || y < region.top || y >= region.bottom) continue;
        if (region.mask.empty()) return &region;
        // The mask is stored row by row at the region's width: in a region 10 wide, 2 across and 2
        // down is index 22. A zero or an index past the mask's end lets the search go on to
        // regions beneath.
        const std::size_t at = static_cast<std::size_t>(std::int64_t{region.right - region.left} * (y - region.top) + (x - region.left));
        if (at < region.mask.size() && region.mask[at] != 0) return &region;
    }
    return nullptr;
}

} // namespace vorn
