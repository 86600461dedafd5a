/*
 * Fills in an authored set and returns it as set file bytes. The grid size and default standpoint
 * come from the scenes, the set is dressed, and then each open cell gets its turns and walks.
 * `sceneAt` and `ahead` decide which walks exist, while `move` draws and encodes one transition's
 * pictures. A single seed counter runs through the whole build, so the order of scenes and
 * directions decides which pictures a transition gets.
 */
#include "tools/sample_game/sample_sets.hpp"

#include "tools/authoring/sample_pictures.hpp"
#include "tools/sample_game/sample_artwork.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn::sample {

namespace {

constexpr int picturesPerMove = 5;

// Null means the cell has no scene, which also covers cells outside the grid. The pointer aims
// into `set.scenes`, so it holds only while that vector is not resized.
const authoring::AuthoredScene* sceneAt(const authoring::AuthoredSet& set, std::int32_t column, std::int32_t row) {
    for (const authoring::AuthoredScene& scene : set.scenes)
        if (scene.column == column && scene.row == row) return &scene;
    return nullptr;
}

// The cell one step ahead when facing that way.
Standpoint ahead(const Standpoint& from) {
    // Rows grow southward: column 2, row 3 facing south gives row 4. The result is not
    // bounds-checked and can be -1.
    Standpoint to = from;
    if (from.facing == facingEast) ++to.column;
    if (from.facing == facingWest) --to.column;
    if (from.facing == facingSouth) ++to.row;
    if (from.facing == facingNorth) --to.row;
    return to;
}

authoring::AuthoredTransition move(const Standpoint& from, const Standpoint& to, std::uint64_t seed) {
    authoring::AuthoredTransition transition{from, to, {}, {}};
    const auto pictures = harbourWalk(seed, picturesPerMove);
    // Only the first picture is encoded without a predecessor; each later one is encoded against
    // the picture before it, so the order matters.
    for (std::size_t i = 0; i < pictures.size(); ++i)
        transition.frames.push_back(authoring::encodeFrame(pictures[i], i == 0 ? nullptr : &pictures[i - 1]));
    return transition;
}

} // namespace

std::vector<std::uint8_t> writeSampleSet(authoring::AuthoredSet set) {
    if (set.scenes.empty()) throw std::runtime_error("a set needs a scene");
    // Cells count from zero, so a highest column of 3 makes 4 columns.
    std::int32_t columns = 1, rows = 1;
    for (const authoring::AuthoredScene& scene : set.scenes) {
        columns = std::max(columns, scene.column + 1);
        rows = std::max(rows, scene.row + 1);
    }
    set.columns = columns;
    set.rows = rows;
    set.defaultStandpoint = {set.scenes[0].column, set.scenes[0].row, facingEast};
    dressSampleSet(set);
    // Turning right: east, south, west, north.
    const std::int32_t clockwise[4] = {facingEast, facingSouth, facingWest, facingNorth};
    std::uint64_t seed = 1;
    for (const authoring::AuthoredScene& scene : set.scenes) {
        // Solid cells are walls: nobody stands in them or walks into them.
        if (scene.flag) continue;
        for (int f = 0; f < 4; ++f) {
            const Standpoint here{scene.column, scene.row, clockwise[f]};
            // One step on in `clockwise` is a right turn and three steps on is a left turn: from
            // east (0), index 3 is north. Adding 3 avoids a negative index.
            set.transitions.push_back(move(here, {scene.column, scene.row, clockwise[(f + 1) % 4]}, seed++));
            set.transitions.push_back(move(here, {scene.column, scene.row, clockwise[(f + 3) % 4]}, seed++));
            const Standpoint next = ahead(here);
            const authoring::AuthoredScene* neighbour = sceneAt(set, next.column, next.row);
            // This adds one direction only; the way back is added when the neighbour's own turn
            // comes, facing the other way.
            if (neighbour != nullptr && !neighbour->flag) set.transitions.push_back(move(here, next, seed++));
        }
    }
    return authoring::writeSetFile(set);
}

} // namespace vorn::sample
