#pragma once
// Writes set files: the header record with its scene table, the star register and the
// transition register. The record builders take record indices as given; `writeSetFile`
// lays out a whole set from plain data.

#include "game/formats/palette_table.hpp"
#include "game/formats/scene_set.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::authoring {

struct SceneEntry {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::string name;
    std::uint32_t scriptRecord = 0;
    std::int32_t flag = 0;
    std::uint32_t floor = 0;
};

struct SetHeaderFields {
    std::uint32_t version = 1;
    std::uint32_t transitionCount = 0;
    std::int32_t cameraSetBack = 0;
    std::int32_t cameraHeight = 0;
    std::uint32_t transitionRegisterRecord = 0;
    std::uint32_t starRegisterRecord = 0;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::int32_t viewportWidth = setViewportWidth;
    std::int32_t viewportHeight = setViewportHeight;
    Standpoint defaultStandpoint;
    std::array<Palette, 3> palettes{};
    std::uint32_t scriptRecord = 0;
    std::string scriptName; // up to 15 characters in its own field
    std::array<std::uint32_t, setFloorCount> floorScripts{};
    std::optional<std::uint32_t> sceneCount; // unset: the number of scenes given
    std::vector<SceneEntry> scenes;
};

struct StarEntry {
    NamedStar primary;                  // name of 1 to 17 characters
    std::optional<NamedStar> secondary; // name of up to 15 characters
};

struct TransitionEntry {
    Standpoint from;
    Standpoint to;
    std::uint32_t firstFrameRecord = 0;
};

std::vector<std::uint8_t> writeSetHeader(const SetHeaderFields& layout);
std::vector<std::uint8_t> writeStarRegister(const std::vector<StarEntry>& stars);
std::vector<std::uint8_t> writeTransitionRegister(const std::vector<TransitionEntry>& transitions);

struct AuthoredScene {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::string name;
    std::vector<std::uint8_t> script;
    bool flag = false;
    std::uint32_t floor = 0;
};

struct AuthoredTransition {
    Standpoint from;
    Standpoint to;
    std::vector<std::vector<std::uint8_t>> frames; // frame-stream records, 1 to 5
    std::vector<std::uint8_t> standingView;        // after exactly five frames: a 512 × 264 record, or empty
};

struct AuthoredSet {
    std::int32_t columns = 1;
    std::int32_t rows = 1;
    std::int32_t cameraSetBack = 0;
    std::int32_t cameraHeight = 0;
    Standpoint defaultStandpoint;
    std::array<Palette, 3> palettes{};
    std::vector<std::uint8_t> script; // always written (a set script slot must exist)
    std::string scriptName;
    std::vector<std::vector<std::uint8_t>> floorScripts; // up to 32; missing floors name record 0
    std::vector<AuthoredScene> scenes;
    std::vector<StarEntry> stars;
    std::vector<AuthoredTransition> transitions;
};

// Slot 0 the header, then the set script, the star and transition registers, scene and
// floor scripts, and last every transition's frames (and standing view) in register order.
std::vector<std::uint8_t> writeSetFile(const AuthoredSet& set);

} // namespace vorn::authoring
