#pragma once
// The game's world picture: what composition makes of the host's state.
//
// Usage: `composeGameFrame(host, cache, settings)` between script runs gives a GameFrame
// with the 512 × 384 picture (0x00RRGGBB), the hit regions input looks things up in
// (`regionAt`) and the current flat's text overlays. The picture is the current flat's
// backdrop with its buttons, the view of the open set stretched into the upper 264 rows,
// then actors and props: those standing in the set projected with the set camera, scaled
// with distance and hidden behind nearer scenery by the set view's depth map, far ones
// first; flat ones at their own position, in order of their flat layer.
//
// Failures are std::runtime_error: "visible entity resource missing: " + name, "visible
// entity template missing: " + name, "visible entity pose missing: " + name + "/" + pose,
// "invalid camera facing", "invalid map<K, T> key" (property 16007 or 16008 missing), and
// the sprite, frame and scaler errors of the pictures drawn.

#include "game/formats/frame_buffer.hpp"
#include "game/formats/palette_table.hpp"
#include "game/formats/resource_context.hpp"
#include "game/host/figure_state.hpp"
#include "game/host/text_item.hpp"
#include "game/present/restoration.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class GameHost;

inline constexpr std::int32_t gameFrameWidth = 512;
inline constexpr std::int32_t gameFrameHeight = 384;

struct FrameRegion {
    std::string kind; // "button", "actor" or "prop"
    std::string name;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;  // exclusive
    std::int32_t bottom = 0; // exclusive
    std::vector<std::uint8_t> mask; // (right − left) × (bottom − top), non-zero solid; empty: all solid
};

struct GameFrame {
    // The set camera: world position and height, a 256ths-of-a-turn angle, the viewport.
    struct Camera {
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t height = 0;
        std::int32_t angle = 0;
        std::int32_t centreX = 256;
        std::int32_t centreY = 132;
        std::int32_t viewportWidth = 512;
        std::int32_t viewportHeight = 264;
        std::int32_t nearOffset = 0; // 128 − camera set-back
    };

    // One queued sprite.
    struct Draw {
        const ResourceContext* context = nullptr;
        PoseFrame frame;
        const FigureState* state = nullptr;
        bool actorMode = false;
        bool positioned = false;
        std::int32_t x = 0;
        std::int32_t y = 0;
        std::int32_t depth = 0;
    };

    std::int32_t width = gameFrameWidth;
    std::int32_t height = gameFrameHeight;
    std::vector<std::uint32_t> pixels = std::vector<std::uint32_t>(static_cast<std::size_t>(gameFrameWidth) * gameFrameHeight, 0);
    std::vector<FrameRegion> regions; // in drawing order: later ones lie on top
    std::vector<TextItem> overlays;
};

// A point seen by the camera: its depth (≤ 0 behind the camera) and screen position.
struct ProjectedPoint {
    std::int64_t depth = 0;
    std::int64_t x = 0;
    std::int64_t y = 0;
};
ProjectedPoint projectPoint(const GameFrame::Camera& camera, std::int32_t px, std::int32_t py, std::int32_t pz);

// sin and cos of angle × 2π / 256, times 16384, to the nearest integer (halves away from 0).
std::int32_t cameraSine(std::int32_t angle);
std::int32_t cameraCosine(std::int32_t angle);

GameFrame composeGameFrame(const GameHost& host, RestorationCache* cache, RestorationSettings settings);

// The draws of the visible figures of one table: positioned ones (standing in the open set)
// and flat ones. `camera` is present while the set is shown.
struct CompositionView {
    const GameFrame::Camera* camera = nullptr;
    bool showSet = false;
    bool showStage = false;
};
struct DrawLists {
    std::vector<GameFrame::Draw> positioned;
    std::vector<GameFrame::Draw> flat;
};
void collectVisibleEntities(const GameHost& host, const FigureTable& entities, bool actorMode,
                            const CompositionView& view, DrawLists& lists);

// The frame of the pose to show for the figure: by view angle for actors (relative to the
// camera when there is one), by facing for props; nullopt when none fits.
std::optional<PoseFrame> choosePoseFrame(const ResourcePose& pose, const FigureState& state,
                                         const GameFrame::Camera* camera, bool byViewAngle);

// Draws one draw into the frame and appends its hit region when anything was drawn.
// `depthSource` is the set view for positioned draws (its depth map hides them).
void drawSprite(GameFrame& frame, const GameFrame::Draw& draw, const GameFrame::Camera* camera,
                const FrameBuffer* depthSource, const Palette& palette, RestorationCache* cache,
                RestorationSettings settings);

// The topmost region under the point, or nullptr (also outside the picture).
const FrameRegion* regionAt(const GameFrame& frame, std::int32_t x, std::int32_t y);

} // namespace vorn
