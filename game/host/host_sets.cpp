// Opening and closing the set, and the contexts of its floors and scenes.

#include "game/host/game_host.hpp"

#include "game/script/script_error.hpp"

namespace vorn {

// The result points into the open set's own scene list, so it must not be kept beyond the life of
// that set. Null means no set is open or no scene lies on the cell.
const SetScene* GameHost::sceneAtCell(std::int32_t column, std::int32_t row) const {
    if (!openSet) return nullptr;
    for (const SetScene& scene : openSet->scenes)
        if (scene.column == column && scene.row == row) return &scene;
    return nullptr;
}

// Takes the zero-based index into the floor scripts and needs an open set, with setContext already
// in place to serve as parent.
GameHost::Context* GameHost::floorContext(std::int32_t floor) {
    Context*& made = floorContexts[floor];
    if (made == nullptr)
        made = makeContext(decimalText(floor),
                           scriptRecord(openSet->container, openSet->floorScripts[static_cast<std::size_t>(floor)]),
                           setContext);
    return made;
}

// Made on first use and kept by scene name until the set closes.
GameHost::Context* GameHost::sceneContextOf(const SetScene& scene) {
    const std::string name = foldName(scene.name);
    const auto made = sceneContexts.find(name);
    if (made != sceneContexts.end()) return made->second;
    // The floor's context comes first because it is the scene's parent. This gives the chain
    // scene, floor, set along which route passes messages with opcode 0.
    Context* floor = floorContext(scene.floor);
    Context* context = makeContext(name, scriptRecord(openSet->container, scene.scriptRecord), floor);
    sceneContexts[name] = context;
    return context;
}

void GameHost::callInScene(const SetScene& scene, std::string_view handler) {
    const std::string name = foldName(scene.name);
    call(sceneContextOf(scene), handler, {}, name, name, false, true);
}

void GameHost::openSetNamed(const std::string& name) {
    if (openSet) throw ScriptError(40, "a set is already open");
    auto set = std::make_shared<const SceneSet>(openSceneSet(findResource(name)));
    // The set script compiles before anything changes, so a broken one opens nothing.
    const std::string scriptName = foldName(set->scriptName);
    Context* script = makeContext(scriptName, scriptRecord(set->container, set->scriptRecord), nullptr);

    openSet = set;
    properties[16007] = makeBoolean(true);
    // Stars are stored by folded name and a later set overwrites those of the same name; closeSet
    // leaves them in place.
    for (const NamedStar& star : set->stars) rememberedStars[foldName(star.name)] = {star.x, star.y, star.z};
    setName = name;
    standpoint = set->defaultStandpoint;
    // Cached contexts hang from the previous set's context, so they must go before the new one is
    // used.
    floorContexts.clear();
    floorMessageContexts.clear();
    sceneContexts.clear();
    ++setGeneration;
    setContext = script;

    // Figures waiting for a star of this set stand on it now.
    for (auto* table : {&actorStates, &propStates})
        for (auto& [figureName, state] : *table) {
            // A figure whose location is no star of this set goes on waiting for a later one.
            if (!state.awaitingPlacement) continue;
            const NamedStar* star = findStar(*set, state.location);
            if (star == nullptr) continue;
            state.x = star->x;
            state.y = star->y;
            state.z = star->z;
            state.positioned = true;
            state.awaitingPlacement = false;
        }

    // The handlers run from the outside in: set, floor, scene. Each may navigate by itself, so the
    // snapshot is checked after each of the first two, and the rest are skipped once it no longer
    // holds.
    const NavigationSnapshot before = navigationSnapshot();
    call(setContext, "openset", {}, scriptName, scriptName, false, true);
    if (!holds(before)) return;
    // Looked up only after the set's handler has run. A standpoint without a scene ends the
    // opening here, with neither floor nor scene handler called.
    const SetScene* scene = sceneAtStandpoint();
    if (scene == nullptr) return;
    call(floorContext(scene->floor), "openfloor", {}, decimalText(scene->floor), decimalText(scene->floor), false, true);
    if (!holds(before)) return;
    callInScene(*scene, "openscene");
}

void GameHost::closeSet() {
    if (!openSet) return;
    const NavigationSnapshot before = navigationSnapshot();
    // Tells this set from one that a closing handler may open in its place, which the navigation
    // check alone is not used for.
    const std::uint64_t generation = setGeneration;
    const SetScene* scene = sceneAtStandpoint();
    const std::string scriptName = setContext->name;
    call(setContext, "closeset", {}, scriptName, scriptName, false, true);
    // A failed check skips only the remaining handlers; the set is still closed below.
    if (holds(before) && scene != nullptr) {
        call(floorContext(scene->floor), "closefloor", {}, decimalText(scene->floor), decimalText(scene->floor),
             false, true);
        if (holds(before)) callInScene(*scene, "closescene");
    }
    // If a handler has already closed or replaced the set, the counter has moved, say from 5 to 6,
    // and going on would tear down the wrong state.
    if (setGeneration != generation) return;
    std::erase_if(timers, [](const Timer& timer) { return timer.kind == "scene"; });
    // The contexts of the set, its floors and scenes go once no handler runs any more.
    if (setContext != nullptr) retire(setContext, nullptr);
    openSet.reset();
    setName.clear();
    setContext = nullptr;
    floorContexts.clear();
    floorMessageContexts.clear();
    sceneContexts.clear();
    ++setGeneration;
}

} // namespace vorn
