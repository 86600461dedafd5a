#pragma once
// Set files for host tests: a row of scenes from west to east, a standpoint in every cell
// facing each way, turns between the facings and forward walks along the row.

#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/script_assembler.hpp"
#include "tools/authoring/set_writer.hpp"

#include <string>
#include <vector>

namespace vorn::testing {

struct FixtureScene {
    std::string name;
    std::string script;
    bool solid = false;
};

// Tiny transition pictures; picture k of every transition is filled with the byte k + 1.
inline std::vector<std::vector<std::uint8_t>> fixtureFrames(int count) {
    std::vector<std::vector<std::uint8_t>> frames;
    for (int k = 0; k < count; ++k) {
        authoring::IndexedFrame frame;
        frame.width = 8;
        frame.height = 4;
        frame.pixels.assign(32, static_cast<std::uint8_t>(k + 1));
        frames.push_back(authoring::encodeFrame(frame));
    }
    return frames;
}

struct FixtureSetLayout {
    std::string scriptName = "Harbourside";
    std::string setScript = "handler openset()\nendhandler\n";
    std::string floorScript = "handler openfloor()\nendhandler\n";
    std::vector<FixtureScene> scenes; // column 0, 1, 2, ... of row 0
    std::vector<authoring::StarEntry> stars;
    std::int32_t cameraSetBack = 100;
    int framesPerMove = 5;
    bool walks = true; // forward transitions east and west along the row
};

inline std::vector<std::uint8_t> writeFixtureSet(const FixtureSetLayout& layout) {
    authoring::AuthoredSet set;
    set.columns = static_cast<std::int32_t>(layout.scenes.size());
    set.rows = 1;
    set.cameraSetBack = layout.cameraSetBack;
    set.defaultStandpoint = {0, 0, facingEast};
    set.script = authoring::assembleScript(layout.setScript);
    set.scriptName = layout.scriptName;
    set.floorScripts.push_back(authoring::assembleScript(layout.floorScript));
    for (std::size_t c = 0; c < layout.scenes.size(); ++c) {
        const FixtureScene& scene = layout.scenes[c];
        set.scenes.push_back({static_cast<std::int32_t>(c), 0, scene.name, authoring::assembleScript(scene.script),
                              scene.solid, 0});
    }
    set.stars = layout.stars;
    // Facings in turning-right order: east, south, west, north.
    const std::int32_t clockwise[4] = {facingEast, facingSouth, facingWest, facingNorth};
    for (std::int32_t c = 0; c < set.columns; ++c)
        for (int f = 0; f < 4; ++f) {
            const Standpoint here{c, 0, clockwise[f]};
            set.transitions.push_back({here, {c, 0, clockwise[(f + 1) % 4]}, fixtureFrames(layout.framesPerMove), {}});
            set.transitions.push_back({here, {c, 0, clockwise[(f + 3) % 4]}, fixtureFrames(layout.framesPerMove), {}});
            if (!layout.walks) continue;
            if (clockwise[f] == facingEast && c + 1 < set.columns)
                set.transitions.push_back({here, {c + 1, 0, facingEast}, fixtureFrames(layout.framesPerMove), {}});
            if (clockwise[f] == facingWest && c > 0)
                set.transitions.push_back({here, {c - 1, 0, facingWest}, fixtureFrames(layout.framesPerMove), {}});
        }
    return authoring::writeSetFile(set);
}

inline authoring::StarEntry fixtureStar(const std::string& name, std::int32_t x, std::int32_t y, std::int32_t z) {
    authoring::StarEntry star;
    star.primary.name = name;
    star.primary.x = x;
    star.primary.y = y;
    star.primary.z = z;
    return star;
}

} // namespace vorn::testing
