#pragma once
// Set files: the explorable places. A set is a grid of scenes (cells) in which the player
// stands on a standpoint (cell and compass facing) and turns or walks; every move between two
// standpoints is a transition with up to five frame-stream pictures, and a transition of five
// may be followed by a 512 × 264 standing view of its start.
//
// Record 0: u32 version 1 at 2, u32 transition count at 8, i16 camera set-back and height at
// 24 and 26, u32 transition register at 30, u32 star register at 34, i16 columns and rows at
// 38 and 40 (1 to 256), i16 viewport 512 × 264 at 42 and 44, i16 default column, row and
// facing at 48..52, three palettes at 80 + 2320p, u32 set script at 7032 and its name at
// 7036 (count byte up to 20), 32 u32 floor scripts at 7052, u32 scene count at 7180 and
// 32-byte scenes at 7184: i16 row, i16 column, i16 flag at 8, u16 floor at 10, name (Pascal,
// 15) at 12, u32 script at 28.
// Star register: u32 count at 24, 50-byte entries at 28: i16 fourth, x, y, z and a name of
// 1 to 17 characters at 8 (primary); the same at 26 with a name at 34 (secondary, optional).
// Transition register: exactly N entries of 28 bytes: i16 from column, row, facing, to
// column, row, facing, u32 first frame record at 24.
//
// Failures are std::runtime_error, and a failed open leaves no set: "only v1 SET supported",
// "invalid scene grid", "unsupported scene viewport", "truncated scene star register",
// "invalid primary scene star name", "scene count differs from grid", "truncated scene
// table", "scene floor index outside register", "scene cell outside grid", "transition
// register count mismatch", "invalid facing", "transition has no frames", "default
// standpoint has no transition"; the lookups add "invalid movement action" and "no standing
// view for standpoint"; the readers "invalid container reference", "byte range outside
// resource" and "Pascal string exceeds field".

#include "game/formats/frame_buffer.hpp"
#include "game/formats/palette_table.hpp"
#include "game/formats/resource_container.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

// Compass facing codes.
inline constexpr std::int32_t facingNorth = 1;
inline constexpr std::int32_t facingSouth = 2;
inline constexpr std::int32_t facingEast = 3;
inline constexpr std::int32_t facingWest = 4;

// The facing's angle in 256ths of a turn: east 0, south 64, west 128, north 192.
// "invalid facing" for a code outside 1..4.
std::int32_t facingAngle(std::int32_t facing);
// "north", "south", "east", "west", or "?" for anything else.
const char* facingName(std::int32_t facing);

struct Standpoint {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::int32_t facing = 0;
    friend bool operator==(const Standpoint&, const Standpoint&) = default;
};

struct SetScene {
    std::int32_t column = 0;
    std::int32_t row = 0;
    std::string name;
    std::uint32_t scriptRecord = 0;
    bool flag = false;
    std::int32_t floor = 0; // 0 to 31
};

struct NamedStar {
    std::string name;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t fourth = 0;
};

struct Transition {
    Standpoint from;
    Standpoint to;
    std::uint32_t firstFrameRecord = 0;
    std::vector<std::uint32_t> frameRecords; // 1 to 5 consecutive slots
    std::int64_t standingViewRecord = -1;    // -1: none
};

inline constexpr std::int32_t setViewportWidth = 512;
inline constexpr std::int32_t setViewportHeight = 264;
inline constexpr std::int32_t maxSetGridSide = 256;
inline constexpr std::size_t setFloorCount = 32;
inline constexpr std::size_t maxTransitionFrames = 5;

struct SceneSet {
    ResourceContainer container;
    std::uint32_t scriptRecord = 0;
    std::string scriptName;
    std::int32_t cameraSetBack = 0;
    std::int32_t cameraHeight = 0;
    std::int32_t columns = 0;
    std::int32_t rows = 0;
    std::int32_t viewportWidth = setViewportWidth;
    std::int32_t viewportHeight = setViewportHeight;
    Standpoint defaultStandpoint;
    std::array<std::uint32_t, setFloorCount> floorScripts{};
    std::array<Palette, 3> palettes{};
    std::vector<SetScene> scenes;
    std::vector<Transition> transitions;
    std::vector<NamedStar> stars;
};

SceneSet openSceneSet(const std::filesystem::path& path);
// The same, from a container already in memory (tests, tools, fuzzing).
SceneSet parseSceneSet(ResourceContainer container);

// Movement actions.
inline constexpr int turnLeft = -1;
inline constexpr int walkForward = 0;
inline constexpr int turnRight = 1;

// The first transition in register order that performs the action from the standpoint, or
// none. "invalid movement action" for an action outside -1..1.
const Transition* findTransition(const SceneSet& set, const Standpoint& standpoint, int action);

// Decodes into target (emptied first) the full view seen from the standpoint: a transition's
// standing view, else the last picture of a transition that ends there. "no standing view
// for standpoint" when there is neither.
void standingView(const SceneSet& set, const Standpoint& standpoint, FrameBuffer& target);

const NamedStar* findStar(const SceneSet& set, std::string_view name);

} // namespace vorn
