// Queries on the open set: its scenes, the camera, and the stars' coordinates.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"
#include "game/host/host_geometry.hpp"

#include "game/script/script_error.hpp"

namespace vorn {

namespace {

// Answers questions about the open set by looking up a scene by name, position or grid cell, by
// computing the camera's view, or by resolving a star. Scene lookups by name run through
// requiredScene and sceneNamed, which hand out references into the open set, so these must not
// outlive the query. What happens without a set depends on the path: queries that call this
// function first give error 40, the others that need a set give 10. Coordinate queries share a
// selector, where 1 is x, 2 is y and 4 is both packed into one integer.
const SceneSet& setForSceneQuery(const GameHost& host) {
    if (!host.openSet) throw ScriptError(40, "scene query requires an open set");
    return *host.openSet;
}

// The first scene of the open set with that name, or nullptr (also without a set).
const SetScene* sceneNamed(const GameHost& host, const std::string& name) {
    // A missing set looks the same as a missing scene here, so sceneRow, sceneColumn and
    // sceneCoordinate report error 10 in both cases.
    if (!host.openSet) return nullptr;
    for (const SetScene& scene : host.openSet->scenes)
        if (foldName(scene.name) == name) return &scene;
    return nullptr;
}

const SetScene& requiredScene(const GameHost& host, const ScriptArguments& args, const char* missing) {
    const SetScene* scene = sceneNamed(host, argText(args, 0));
    if (scene == nullptr) throw ScriptError(10, missing);
    return *scene;
}

ScriptValue sceneCount(GameHost& host, const ScriptArguments&, bool) {
    return makeInteger(static_cast<std::int32_t>(setForSceneQuery(host).scenes.size()));
}

ScriptValue sceneAt(GameHost& host, const ScriptArguments& args, bool) {
    const std::vector<SetScene>& scenes = setForSceneQuery(host).scenes;
    const std::int32_t index = argInt(args, 0);
    if (index < 1 || static_cast<std::size_t>(index) > scenes.size()) throw ScriptError(10, "scene index out of range");
    return makeString(foldName(scenes[static_cast<std::size_t>(index) - 1].name));
}

ScriptValue rowColumnToScene(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 2 || args[0].kind != ScriptValue::Integer || args[1].kind != ScriptValue::Integer)
        throw ScriptError(14, "rowcoltoscene requires integer row and column");
    const SceneSet& set = setForSceneQuery(host);
    const std::int32_t row = wrap16(args[0].number);
    const std::int32_t column = wrap16(args[1].number);
    for (const SetScene& scene : set.scenes)
        if (scene.row == row && scene.column == column) return makeString(foldName(scene.name));
    return makeString("none");
}

ScriptValue sceneFloor(GameHost& host, const ScriptArguments& args, bool) {
    setForSceneQuery(host);
    return makeInteger(requiredScene(host, args, "scene query recipient is missing").floor);
}

ScriptValue sceneFlag(GameHost& host, const ScriptArguments& args, bool) {
    setForSceneQuery(host);
    return makeBoolean(requiredScene(host, args, "scene query recipient is missing").flag);
}

ScriptValue sceneRow(GameHost& host, const ScriptArguments& args, bool) {
    return makeInteger(requiredScene(host, args, "scene not found").row);
}

ScriptValue sceneColumn(GameHost& host, const ScriptArguments& args, bool) {
    return makeInteger(requiredScene(host, args, "scene not found").column);
}

ScriptValue sceneCoordinate(GameHost& host, const ScriptArguments& args, bool) {
    const SetScene& scene = requiredScene(host, args, "scene coordinate recipient missing");
    const std::int32_t x = scene.column * 256 + 128;
    const std::int32_t y = scene.row * 256 + 128;
    switch (argInt(args, 1)) {
    case 1: return makeInteger(x);
    case 2: return makeInteger(y);
    case 4: return makeInteger(makePoint(x, y));
    default: return makeInteger(0);
    }
}

ScriptValue cameraCoordinate(GameHost& host, const ScriptArguments& args, bool eye) {
    if (!host.openSet) throw ScriptError(10, "camera queried without set");
    const CameraView camera = cameraView(host.cameraOverride, host.standpoint, host.openSet->cameraSetBack);
    const std::int32_t x = eye ? camera.eyeX : camera.targetX;
    const std::int32_t y = eye ? camera.eyeY : camera.targetY;
    switch (argInt(args, 0)) {
    case 1: return makeInteger(x);
    case 2: return makeInteger(y);
    case 3: return makeInteger(eye ? host.openSet->cameraHeight : 0);
    case 4: return makeInteger(makePoint(x, y));
    default: throw ScriptError(10, "invalid camera coordinate selector");
    }
}

ScriptValue cameraEye(GameHost& host, const ScriptArguments& args, bool) { return cameraCoordinate(host, args, true); }

ScriptValue cameraTarget(GameHost& host, const ScriptArguments& args, bool) { return cameraCoordinate(host, args, false); }

ScriptValue starCoordinate(GameHost& host, const ScriptArguments& args, bool) {
    const StarPoint star = host.resolveStar(rawText(args, 0));
    switch (argInt(args, 1)) {
    case 1: return makeInteger(star.x);
    case 2: return makeInteger(star.y);
    case 3: return makeInteger(star.z);
    case 4: return makeInteger(makePoint(star.x, star.y));
    default: throw ScriptError(10, "invalid coordinate selector");
    }
}

} // namespace

const std::vector<HostCommandEntry>& setQueries() {
    static const std::vector<HostCommandEntry> commands{
        {20019, sceneCount}, {20020, sceneAt},     {20021, rowColumnToScene}, {20022, sceneFloor},
        {20100, sceneFlag},  {20023, sceneRow},    {20024, sceneColumn},      {20096, sceneCoordinate},
        {20063, cameraEye},  {20064, cameraTarget}, {20073, starCoordinate},
    };
    return commands;
}

} // namespace vorn
