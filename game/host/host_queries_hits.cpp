// Hit tests: what lies at a picture point in the frame composed now, and whether a point
// lies on a figure, in the set view, on the stage or on a button.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"
#include "game/host/host_geometry.hpp"

#include "game/script/script_error.hpp"

namespace vorn {

namespace {

// Decides what a packed point falls on, in one of two ways. The figure tests and hitTest go
// through the regions from host.frameHitsAt and count those with containsPoint set, while the set,
// stage and button tests compare coordinates with a rectangle whose right and bottom edges lie
// outside. The set and stage tests, and the matching fallbacks in hitTest, also need the show
// property below to be nonzero. Of these queries only hitTest writes host.valueRegister, so a
// script has to read the register before something else sets it.
constexpr std::int32_t showSetProperty = 16007;
constexpr std::int32_t showStageProperty = 16008;

// True when a region of the figure contains the point, even under other regions.
ScriptValue pointInFigure(GameHost& host, const ScriptArguments& args, bool isActor) {
    if (args.size() != 2 || !args[0].isString() || args[1].kind != ScriptValue::Integer)
        throw ScriptError(14, "pointinactor/pointinprop requires a name and integer point");
    // The regions are compared with the name stored in the figure, not with the script's spelling,
    // so the lookup has to come first.
    const FigureState& figure = host.figure(args[0].text, isActor);
    const std::int32_t point = args[1].number;
    const char* kind = isActor ? "actor" : "prop";
    // The whole list is searched and not just its top entry, which is why a figure covered by
    // another still counts. The kind is compared too, so an actor and a prop of the same name stay
    // apart.
    for (const GameHost::FrameHit& hit : host.frameHitsAt(pointX(point), pointY(point)))
        if (hit.containsPoint && hit.kind == kind && hit.name == figure.name) return makeBoolean(true);
    return makeBoolean(false);
}

ScriptValue pointInActor(GameHost& host, const ScriptArguments& args, bool) { return pointInFigure(host, args, true); }
ScriptValue pointInProp(GameHost& host, const ScriptArguments& args, bool) { return pointInFigure(host, args, false); }

// With a width of 512, x = 511 is inside while 512 and -1 are outside; the height works the same
// way.
bool within(std::int32_t point, std::int32_t width, std::int32_t height) {
    const std::int32_t x = pointX(point);
    const std::int32_t y = pointY(point);
    return x >= 0 && x < width && y >= 0 && y < height;
}

ScriptValue pointInSet(GameHost& host, const ScriptArguments& args, bool) {
    const std::int32_t point = argInt(args, 0);
    // The size is the fixed viewport from the geometry header, whereas hitTest takes it from the
    // open set.
    return makeBoolean(host.propertyNumber(showSetProperty) != 0 && within(point, setViewportWidth, setViewportHeight));
}

ScriptValue pointInStage(GameHost& host, const ScriptArguments& args, bool) {
    const std::int32_t point = argInt(args, 0);
    return makeBoolean(host.propertyNumber(showStageProperty) != 0 && within(point, 512, 384));
}

ScriptValue pointInButton(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 3 || !args[0].isString() || !args[1].isString() || args[2].kind != ScriptValue::Integer)
        throw ScriptError(14, "pointinbutton requires flat, button and point");
    // The checks run from the outside in: wrong arguments give error 14, a missing stage 11, an
    // unknown flat or button 10. The stage has to be checked before it is dereferenced for the
    // flat lookup.
    if (host.openStage == nullptr) throw ScriptError(11, "pointinbutton requires an open stage");
    const ResourceTemplate* flat = findTemplate(*host.openStage, args[0].text);
    if (flat == nullptr) throw ScriptError(10, "unknown flat in pointinbutton");
    const std::string wanted = foldName(args[1].text);
    for (const StageButton& button : flat->buttons) {
        // Both names go through foldName before they are compared. The first button that matches
        // settles the answer, so a second one of the same name is not tried.
        if (foldName(button.name) != wanted) continue;
        const std::int32_t x = pointX(args[2].number);
        const std::int32_t y = pointY(args[2].number);
        // A button from left 10 to right 20 is hit at x = 10 and x = 19 but not at 20, so two
        // buttons that share an edge do not both claim it.
        return makeBoolean(x >= button.left && x < button.right && y >= button.top && y < button.bottom);
    }
    throw ScriptError(10, "unknown button in pointinbutton");
}

// The topmost region at the point, else the scene in the set view, else the current flat;
// the value register tells which of these answered.
ScriptValue hitTest(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 1 || args[0].kind != ScriptValue::Integer) throw ScriptError(14, "hittest requires one integer point");
    const std::int32_t x = pointX(args[0].number);
    const std::int32_t y = pointY(args[0].number);
    const std::vector<GameHost::FrameHit> hits = host.frameHitsAt(x, y);
    // The topmost region stands nearest the end of the list, so the walk goes backwards and stops
    // at the first one that contains the point.
    for (auto hit = hits.rbegin(); hit != hits.rend(); ++hit)
        if (hit->containsPoint) {
            host.valueRegister = makeString(hit->kind);
            return makeString(hit->name);
        }
    if (host.openSet && host.propertyNumber(showSetProperty) != 0 && x >= 0 && x < host.openSet->viewportWidth && y >= 0 &&
        y < host.openSet->viewportHeight) {
        host.valueRegister = makeString("scene");
        // Without a scene at the standpoint this does not return. Control goes on to the stage
        // test, and the "scene" just written is replaced by "flat" or "none".
        if (const SetScene* scene = host.sceneAtStandpoint()) return makeString(foldName(scene->name));
    }
    if (host.openStage != nullptr && host.propertyNumber(showStageProperty) != 0 && x >= 0 &&
        x < host.openStage->firstStageValue && y >= 0 && y < host.openStage->secondStageValue) {
        host.valueRegister = makeString("flat");
        return makeString(host.currentFlat);
    }
    // The register is set on this path too, so the script does not read the kind left by an
    // earlier hit test.
    host.valueRegister = makeString("none");
    return makeString("");
}

} // namespace

const std::vector<HostCommandEntry>& hitQueries() {
    static const std::vector<HostCommandEntry> commands{
        {20039, pointInActor}, {20040, pointInProp},   {20041, pointInSet},
        {20042, pointInStage}, {20043, pointInButton}, {20070, hitTest},
    };
    return commands;
}

} // namespace vorn
