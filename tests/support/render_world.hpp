#pragma once
// A small world to compose pictures from: a harbour set (one cell, facing east) whose view
// has sky, water, a quay and a near pillar in its depth map; a cast of figures of three
// shapes; a shop of two flat props; a stage whose flat "panel" has a backdrop and buttons.
// Everything is flat colour so that pictures of it compress to a few kilobytes.
//
// The camera of the default standpoint stands at (28, 128), height 100, looking east: a
// figure at (28 + t, 128 + d, 0) is seen at depth t, screen x 256 + d × 310 / t and feet
// at y 132 + 100 × 310 / t, drawn 1000 / t times its stored size.

#include "game/host/game_host.hpp"
#include "tests/support/fixture_game.hpp"
#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/set_writer.hpp"
#include "tools/authoring/sprite_writer.hpp"

#include <memory>
#include <string>
#include <vector>

namespace vorn::testing {

// Palette slots of the world's pictures.
enum RenderColour : std::uint8_t {
    skyColour = 10,
    waterColour = 11,
    quayColour = 12,
    pillarColour = 13,
    outlineColour = 20,
    coatColour = 21,
    faceColour = 22,
    crateColour = 30,
    lampColour = 31,
    panelColour = 200,
    buttonColour = 201,
    panelEdgeColour = 202,
};

inline Palette renderPalette(std::uint32_t tint) {
    Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint32_t>(((i * 37) & 0xFF) << 16 | ((i * 91) & 0xFF) << 8 | ((i * 53 + tint) & 0xFF));
    palette[skyColour] = 0x87B5E0;
    palette[waterColour] = 0x2A5A8A;
    palette[quayColour] = 0x8C7A5C;
    palette[pillarColour] = 0x4A3A2A;
    palette[outlineColour] = 0x101010;
    palette[coatColour] = 0xB03030 ^ tint;
    palette[faceColour] = 0xF0C8A0;
    palette[crateColour] = 0xA07030;
    palette[lampColour] = 0xF0E060;
    palette[panelColour] = 0x303848 ^ tint;
    palette[buttonColour] = 0x70A070;
    palette[panelEdgeColour] = 0xD0D0D0;
    return palette;
}

// The view of the harbour: sky (depth 255), water from row 110 (depth 200), the quay from
// row 180 (depth 60), and a pillar at columns 300..339 standing near (depth 8).
inline authoring::IndexedFrame harbourView(std::int32_t pillarLeft = 300) {
    authoring::IndexedFrame view;
    view.width = 512;
    view.height = 264;
    view.pixels.assign(512 * 264, skyColour);
    view.depth.assign(512 * 264, 255);
    for (std::int32_t y = 0; y < 264; ++y)
        for (std::int32_t x = 0; x < 512; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * 512 + x);
            if (y >= 180) {
                view.pixels[i] = quayColour;
                view.depth[i] = 60;
            } else if (y >= 110) {
                view.pixels[i] = waterColour;
                view.depth[i] = 200;
            }
            if (x >= pillarLeft && x < pillarLeft + 40 && y >= 40) {
                view.pixels[i] = pillarColour;
                view.depth[i] = 8;
            }
        }
    return view;
}

// Figures: "figure" a 12 × 24 person (outline, coat, face), "wedge" a 16 × 16 right-angled
// triangle whose slope is a one-pixel staircase, "crate" an 8 × 8 box.
inline authoring::SpriteImage personSprite(std::uint8_t coat = coatColour) {
    authoring::SpriteImage image;
    image.width = 12;
    image.height = 24;
    image.originX = 6;
    image.originY = 24;
    image.pixels.assign(12 * 24, 0);
    image.mask.assign(12 * 24, 0);
    for (std::int32_t y = 0; y < 24; ++y)
        for (std::int32_t x = 0; x < 12; ++x) {
            const bool head = y < 6 && x >= 3 && x < 9;
            const bool body = y >= 6 && (y < 16 ? x >= 1 && x < 11 : (x >= 2 && x < 5) || (x >= 7 && x < 10));
            if (!head && !body) continue;
            const std::size_t i = static_cast<std::size_t>(y * 12 + x);
            image.mask[i] = 1;
            const bool edge = x == 0 || x == 11 || y == 0 || y == 23 || (head && (x == 3 || x == 8 || y == 0)) ||
                              (body && (x == 1 || x == 10 || x == 2 || x == 9 || x == 4 || x == 7));
            const std::uint8_t ink = outlineColour;
            image.pixels[i] = head ? (edge ? ink : std::uint8_t{faceColour}) : (edge ? ink : coat);
        }
    return image;
}

inline authoring::SpriteImage wedgeSprite() {
    authoring::SpriteImage image;
    image.width = 16;
    image.height = 16;
    image.originX = 8;
    image.originY = 16;
    image.pixels.assign(256, 0);
    image.mask.assign(256, 0);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 15 - y; x < 16; ++x) {
            image.mask[static_cast<std::size_t>(y * 16 + x)] = 1;
            image.pixels[static_cast<std::size_t>(y * 16 + x)] = static_cast<std::uint8_t>(x == 15 - y ? outlineColour : coatColour);
        }
    return image;
}

inline authoring::SpriteImage boxSprite(std::int32_t side, std::uint8_t colour) {
    authoring::SpriteImage image;
    image.width = side;
    image.height = side;
    image.originX = 0;
    image.originY = 0;
    image.pixels.assign(static_cast<std::size_t>(side * side), colour);
    image.mask.assign(static_cast<std::size_t>(side * side), 1);
    for (std::int32_t i = 0; i < side; ++i) {
        image.pixels[static_cast<std::size_t>(i)] = outlineColour;
        image.pixels[static_cast<std::size_t>((side - 1) * side + i)] = outlineColour;
    }
    return image;
}

inline authoring::AuthoredPose stillPose(const std::string& name, const authoring::SpriteImage& image) {
    authoring::AuthoredFrame frame;
    frame.sprite = authoring::encodeSprite(image);
    return {name, {}, {frame}};
}

inline authoring::AuthoredTransition harbourTurn(Standpoint from, Standpoint to, const authoring::IndexedFrame& view) {
    return {from, to, {authoring::encodeFrame(view)}, {}};
}

struct RenderWorldLayout {
    std::vector<std::string> actors = {"ann", "bob", "cal"}; // "figure" shapes unless named "wedge"
    std::vector<std::string> props = {"crate", "lamp"};      // boxes; "lamp" is yellow
    std::int32_t cameraSetBack = 100;
    std::int32_t cameraHeight = 100;
};

// A booted host on the world, with the cast, shop, stage and set opened and nothing visible.
class RenderWorld {
public:
    explicit RenderWorld(const RenderWorldLayout& layout = {}) {
        game_.boot("handler boot()\nendhandler\n");
        std::vector<FixtureItem> actors;
        for (const std::string& name : layout.actors)
            actors.push_back({name, "", {}, {name == "wedge" ? stillPose("stand", wedgeSprite()) : stillPose("stand", personSprite())}});
        game_.cast("crew.cst", "Crew", "", actors);
        std::vector<FixtureItem> props;
        for (const std::string& name : layout.props)
            props.push_back({name, "", {}, {stillPose("still", boxSprite(8, name == "lamp" ? lampColour : crateColour))}});
        game_.shop("goods.shp", "Goods", "", props);

        authoring::AuthoredContext stage;
        stage.kind = ContextKind::stage;
        stage.name = "Panel";
        stage.palette = renderPalette(0x40);
        authoring::IndexedFrame backdrop;
        backdrop.width = 512;
        backdrop.height = 384;
        backdrop.pixels.assign(512 * 384, panelColour);
        for (std::int32_t x = 0; x < 512; ++x) backdrop.pixels[static_cast<std::size_t>(300 * 512 + x)] = panelEdgeColour;
        for (std::int32_t y = 320; y < 360; ++y)
            for (std::int32_t x = 40; x < 120; ++x) backdrop.pixels[static_cast<std::size_t>(y * 512 + x)] = buttonColour;
        authoring::AuthoredButton look{"Look", {}, 40, 320, 120, 360};
        authoring::AuthoredButton quit{"Quit", {}, 400, 320, 480, 360};
        stage.flats.push_back({"panel", {}, authoring::encodeFrame(backdrop), {look, quit}});
        stage.flats.push_back({"bare", {}, {}, {look}});
        game_.file("DATA/panel.stg", authoring::writeContextFile(stage));

        authoring::AuthoredSet set;
        set.cameraSetBack = layout.cameraSetBack;
        set.cameraHeight = layout.cameraHeight;
        set.defaultStandpoint = {0, 0, facingEast};
        set.palettes[0] = renderPalette(0);
        set.scriptName = "Harbour";
        set.script = authoring::assembleScript("handler openset()\nendhandler\n");
        set.floorScripts.push_back(authoring::assembleScript(""));
        set.scenes.push_back({0, 0, "Quay", authoring::assembleScript(""), false, 0});
        const authoring::IndexedFrame view = harbourView();
        set.transitions.push_back(harbourTurn({0, 0, facingEast}, {0, 0, facingSouth}, view));
        set.transitions.push_back(harbourTurn({0, 0, facingSouth}, {0, 0, facingEast}, view));
        game_.file("DATA/harbour.set", authoring::writeSetFile(set));

        host_ = std::make_unique<GameHost>(game_.folder(), [](const GameHost::Media&) {});
        host_->boot();
        host_->openEntity("crew.cst", ContextKind::cast, false);
        host_->openEntity("goods.shp", ContextKind::shop, false);
    }

    GameHost& host() { return *host_; }
    const std::filesystem::path& folder() const { return game_.folder(); }

    void openSet() { host_->openSetNamed("harbour.set"); }
    void openStage(const std::string& flat = "panel") {
        host_->openEntity("panel.stg", ContextKind::stage, false);
        host_->currentFlat = flat;
    }

    // Stands an actor in the set at depth t and sideways offset d from the camera's line.
    FigureState& stand(const std::string& name, std::int32_t t, std::int32_t d) {
        FigureState& state = host_->figure(name, true);
        state.visible = true;
        state.positioned = true;
        state.setName = "harbour";
        state.x = 28 + t;
        state.y = 128 + d;
        state.z = 0;
        return state;
    }

    // Stands a prop in the set like `stand`.
    FigureState& standProp(const std::string& name, std::int32_t t, std::int32_t d) {
        FigureState& state = host_->figure(name, false);
        state.visible = true;
        state.positioned = true;
        state.setName = "harbour";
        state.x = 28 + t;
        state.y = 128 + d;
        return state;
    }

    // Shows a prop flat on the stage at (x, y) in layer `layer`.
    FigureState& place(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t layer) {
        FigureState& state = host_->figure(name, false);
        state.visible = true;
        state.positioned = false;
        state.x = x;
        state.y = y;
        state.distance = layer;
        return state;
    }

private:
    FixtureGame game_;
    std::unique_ptr<GameHost> host_;
};

} // namespace vorn::testing
