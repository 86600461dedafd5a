// Commands that only check that something a script relies on is open: the original games
// call them before using an entity, so a missing one fails early with a named message.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <algorithm>

namespace vorn {

namespace {

// The look-up is the whole check: figure() throws code 10 for an unknown actor, and its result is
// dropped. The raw text will do, because figure() folds the name itself.
ScriptValue requireActor(GameHost& host, const ScriptArguments& args, bool) {
    host.figure(rawText(args, 0), true);
    return makeInteger(0);
}

// Works as requireActor does, but on the table of props, so an actor's name does not pass here.
ScriptValue requireProp(GameHost& host, const ScriptArguments& args, bool) {
    host.figure(rawText(args, 0), false);
    return makeInteger(0);
}

// A figure is warm when the cast or shop it came from is still open.
ScriptValue requireWarmFigure(GameHost& host, const ScriptArguments& args, bool isActor) {
    // Two failures can follow this one: code 10 from figure() when no such figure exists, and code
    // 10 with the message about the resource when the figure exists but its source is not open.
    if (args.empty() || !args[0].isString()) throw ScriptError(14, "warm requires an entity name");
    const FigureState& figure = host.figure(args[0].text, isActor);
    const std::string& entity = figure.owner.entity;
    const ContextKind kind = isActor ? ContextKind::cast : ContextKind::shop;
    // The kind is compared as well as the name, since a cast and a shop may share a canonical
    // name.
    const bool open = std::any_of(host.openResources.begin(), host.openResources.end(), [&](const auto& resource) {
        return resource->kind == kind && resource->openedName == entity;
    });
    if (!open) throw ScriptError(10, "warm resource is missing");
    return makeInteger(0);
}

ScriptValue actorWarm(GameHost& host, const ScriptArguments& args, bool) { return requireWarmFigure(host, args, true); }

ScriptValue propWarm(GameHost& host, const ScriptArguments& args, bool) { return requireWarmFigure(host, args, false); }

// The name is compared with the resource's own name, not with the name it was opened under. A shop
// opened as "harbour" whose resource is called "Docks" is found as "docks" only.
ScriptValue shopWarm(GameHost& host, const ScriptArguments& args, bool) {
    if (args.empty() || !args[0].isString()) throw ScriptError(14, "shopwarm requires a shop name");
    const std::string name = foldName(args[0].text);
    const bool open = std::any_of(host.openResources.begin(), host.openResources.end(), [&](const auto& resource) {
        return resource->kind == ContextKind::shop && foldName(resource->name) == name;
    });
    if (!open) throw ScriptError(10, "shopwarm recipient is missing");
    return makeInteger(0);
}

// Arguments are ignored: any open set passes.
ScriptValue setScript(GameHost& host, const ScriptArguments&, bool) {
    if (!host.openSet) throw ScriptError(40, "setscript requires an open set");
    return makeInteger(0);
}

// An open set is needed before its scenes can be searched, so a missing set gives code 40 and a
// missing scene code 10.
ScriptValue sceneScript(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    if (!host.openSet) throw ScriptError(40, "scenescript requires an open set");
    const auto& scenes = host.openSet->scenes;
    if (std::none_of(scenes.begin(), scenes.end(), [&](const SetScene& scene) { return foldName(scene.name) == name; }))
        throw ScriptError(10, "scenescript scene is missing");
    return makeInteger(0);
}

ScriptValue stageScript(GameHost& host, const ScriptArguments&, bool) {
    if (host.openStage == nullptr) throw ScriptError(11, "stagescript requires an open stage");
    return makeInteger(0);
}

// The flat is sought among the templates of the open stage's resource, not in the table of flat
// contexts.
ScriptValue flatScript(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    if (host.openStage == nullptr) throw ScriptError(11, "flatscript requires an open stage");
    if (findTemplate(*host.openStage, name) == nullptr) throw ScriptError(10, "flatscript flat is missing");
    return makeInteger(0);
}

// The puppet is checked before its contexts, so a script can tell "no puppet" (45) from "no such
// context" (10).
ScriptValue puppetScript(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    if (!host.currentPuppet) throw ScriptError(45, "puppetscript requires an open puppet");
    if (host.puppetContexts.find(name) == host.puppetContexts.end())
        throw ScriptError(10, "puppetscript context is missing");
    return makeInteger(0);
}

} // namespace

// The table is built on the first call and must stay unchanged afterwards, because GameHost::bind
// keeps a pointer to each entry. The order of entries carries no meaning, as each is bound by its
// opcode.
const std::vector<HostCommandEntry>& entityCheckCommands() {
    static const std::vector<HostCommandEntry> commands{
        {12015, requireActor}, {12054, requireProp},  {12085, actorWarm},  {12086, propWarm},
        {12087, shopWarm},     {12035, setScript},    {12036, sceneScript}, {12063, stageScript},
        {12064, flatScript},   {12046, puppetScript},
    };
    return commands;
}

} // namespace vorn
