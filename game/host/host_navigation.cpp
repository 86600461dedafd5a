// Moving the player between scenes and standpoints, and resolving named stars.

#include "game/host/game_host.hpp"

#include "game/formats/frame_stream.hpp"
#include "game/script/script_error.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace vorn {

namespace {

// The word arrives folded and has already failed as a scene name in moveToScene, which is why an
// unmatched one is reported as an unknown scene.
int movementAction(const std::string& word) {
    if (word == "left") return turnLeft;
    if (word == "right") return turnRight;
    if (word == "strait" || word == "forward") return walkForward;
    throw ScriptError(10, "unknown scene: " + word);
}

// cos or sin of a 256ths-of-a-turn angle times the set-back, halves away from zero.
std::int32_t cameraOffset(double (*wave)(double), std::int32_t angle, std::int32_t setBack) {
    return static_cast<std::int32_t>(std::lround(wave(angle * 2.0 * std::numbers::pi / 256.0) * setBack));
}

} // namespace

// Scene names are tried before direction words, so a scene named "left" would win over the turn. A
// jump changes the cell and keeps the facing; naming the current cell does nothing and calls no
// handler.
void GameHost::moveToScene(const std::string& word) {
    if (!openSet) throw ScriptError(10, "no set open");
    const std::string folded = foldName(word);
    for (const SetScene& scene : openSet->scenes) {
        if (foldName(scene.name) != folded) continue;
        if (scene.column == standpoint.column && scene.row == standpoint.row) return;
        const NavigationSnapshot before = navigationSnapshot();
        if (const SetScene* current = sceneAtStandpoint()) callInScene(*current, "closescene");
        // The closescene handler may itself move the player. If the snapshot no longer holds, this
        // jump gives way before touching the standpoint.
        if (!holds(before)) return;
        standpoint.column = scene.column;
        standpoint.row = scene.row;
        // The new generation tells a movePlayer still running further up the call stack to stop,
        // so that it does not write its own arrival over this one.
        ++setGeneration;
        call(sceneContextOf(scene), "openscene", {}, folded, folded, false, true);
        return;
    }
    movePlayer(movementAction(folded), folded);
}

void GameHost::movePlayer(int action, const std::string& word) {
    const Transition* found = findTransition(*openSet, standpoint, action);
    // Without a transition the player stays put, with no error and no closescene call.
    if (found == nullptr) return;
    // The set may close under the handlers; the copy keeps what this motion needs.
    const Transition transition = *found;
    const std::shared_ptr<const SceneSet> set = openSet;

    const NavigationSnapshot before = navigationSnapshot();
    if (const SetScene* current = sceneAtStandpoint()) callInScene(*current, "closescene");
    if (!holds(before)) return;

    motionFrame.emplace();
    const std::int32_t from = facingAngle(standpoint.facing);
    // The turn is taken the shorter way round: from 192 to 0 the masked difference is 64, while
    // from 0 to 192 it is 192 and becomes −64. A half turn stays at +128.
    std::int32_t change = (facingAngle(transition.to.facing) - from) & 0xFF;
    if (change > 128) change -= 256;
    const std::uint64_t generation = setGeneration;
    const auto release = [this] {
        motionFrame.reset();
        cameraOverride.reset();
    };
    for (std::size_t h = 0; h < transition.frameRecords.size(); ++h) {
        const auto step = static_cast<std::int32_t>(h);
        // A frame that fails to decode must not leave the motion picture and camera in place. The
        // standpoint is still the old one then, though closescene has already run.
        try {
            decodeFrame(*motionFrame, set->container.record(transition.frameRecords[h]));
        } catch (...) {
            release();
            throw;
        }
        // Each frame adds a quarter of the change: a turn of −64 from 0 passes through 0, 240, 224
        // and 208.
        const std::int32_t angle = (from + change * step / 4) & 0xFF;
        CameraOverride camera;
        // A cell is 256 units wide and its centre lies 128 in; each frame advances a quarter cell
        // per column moved. From column 3 to 4, step 0 gives 14 × 64 = 896 and step 1 gives 960.
        // The set-back then moves the eye behind that point, against the view direction.
        camera.x = ((transition.from.column * 4 + 2) + step * (transition.to.column - transition.from.column)) * 64 -
                   cameraOffset(std::cos, angle, set->cameraSetBack);
        camera.y = ((transition.from.row * 4 + 2) + step * (transition.to.row - transition.from.row)) * 64 -
                   cameraOffset(std::sin, angle, set->cameraSetBack);
        camera.angle = angle;
        cameraOverride = camera;
        sendMedia(MediaKind::MotionStep, word, propertyNumber(motionStepProperty));
        updateTick(false);
        // Handlers run inside updateTick and may have closed the set or jumped to another scene;
        // the rest of the motion is then dropped and the standpoint left as they set it.
        if (!openSet || setGeneration != generation) {
            release();
            return;
        }
    }
    // During the motion the standpoint still names the departure cell. It is updated and the
    // camera override released before openscene, so that handler sees the player at rest in the
    // new place.
    standpoint = transition.to;
    release();
    if (const SetScene* arrived = sceneAtStandpoint()) callInScene(*arrived, "openscene");
}

// Text with a comma is first tried as three numbers, as in "10,20,30"; anything after the third is
// ignored. With fewer, as in "10,20", it is looked up as a name, and a star of the open set hides
// a remembered one of the same name.
StarPoint GameHost::resolveStar(const std::string& text) const {
    if (text.find(',') != std::string::npos) {
        std::string spaced = text;
        std::replace(spaced.begin(), spaced.end(), ',', ' ');
        std::istringstream numbers(spaced);
        StarPoint point;
        if (numbers >> point.x >> point.y >> point.z) return point;
    }
    const std::string folded = foldName(text);
    if (openSet)
        if (const NamedStar* star = findStar(*openSet, folded)) return {star->x, star->y, star->z};
    const auto remembered = rememberedStars.find(folded);
    if (remembered != rememberedStars.end()) return remembered->second;
    throw ScriptError(10, "unknown named star: " + text);
}

} // namespace vorn
