// Commands that open and close entities and check that figures exist.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

bool onlyOneString(const ScriptArguments& args) { return args.size() == 1 && args[0].isString(); }

// The three open commands differ only in the context kind they hand to openEntity.
ScriptValue openCast(GameHost& host, const ScriptArguments& args, bool) {
    host.openEntity(argText(args, 0), ContextKind::cast, true);
    return makeInteger(0);
}

ScriptValue openShop(GameHost& host, const ScriptArguments& args, bool) {
    host.openEntity(argText(args, 0), ContextKind::shop, true);
    return makeInteger(0);
}

ScriptValue openStage(GameHost& host, const ScriptArguments& args, bool) {
    host.openEntity(argText(args, 0), ContextKind::stage, true);
    return makeInteger(0);
}

// Both close commands share the original's one usage message.
ScriptValue closeCast(GameHost& host, const ScriptArguments& args, bool) {
    // Unlike the open commands, closing rejects extra arguments and non-strings here, before the
    // host is touched.
    if (!onlyOneString(args)) throw ScriptError(14, "closeshopfile requires a shop name");
    host.closeEntity(argText(args, 0), ContextKind::cast);
    return makeInteger(0);
}

ScriptValue closeShop(GameHost& host, const ScriptArguments& args, bool) {
    if (!onlyOneString(args)) throw ScriptError(14, "closeshopfile requires a shop name");
    host.closeEntity(argText(args, 0), ContextKind::shop);
    return makeInteger(0);
}

// Takes no name because the host holds a single openStage, while casts and shops have to be named.
ScriptValue closeStage(GameHost& host, const ScriptArguments& args, bool) {
    if (!args.empty()) throw ScriptError(14, "closestagefile takes no arguments");
    host.closeStage();
    return makeInteger(0);
}

// Moves the stage to another flat: the current flat's closeflat handler runs first, then
// currentFlat changes, then the new flat's openflat handler runs. Naming the flat that is already
// current still runs both handlers.
ScriptValue goToFlat(GameHost& host, const ScriptArguments& args, bool) {
    // Kept so that it can be compared with host.openStage once the closing handler has run.
    ResourceContext* stage = host.openStage;
    if (stage == nullptr || stage->templates.empty()) throw ScriptError(11, "stage is not open");
    if (args.size() != 1) throw ScriptError(14, "gotoflat requires one name or index");
    std::string target;
    if (args[0].isString()) {
        target = foldName(args[0].text);
    } else {
        const auto count = static_cast<std::int32_t>(stage->templates.size());
        // Indexes count from 1 and are clamped, not rejected: with 5 templates, 0 selects the
        // first and 9 the fifth. The check for empty templates above keeps the bounds of clamp
        // valid, as it needs 1 <= count.
        const std::int32_t number = std::clamp(args[0].number, 1, count);
        target = foldName(stage->templates[static_cast<std::size_t>(number - 1)].name);
    }
    // Looked up before closeflat runs, so an unknown name fails while the current flat is still
    // open and has not been told to close.
    const auto flat = host.flats.find(target);
    if (flat == host.flats.end()) throw ScriptError(10, "unknown flat");
    GameHost::Context* targetContext = flat->second;
    // "none" marks that no flat is current, in which case there is no handler to close.
    if (host.currentFlat != "none") {
        const auto current = host.flats.find(host.currentFlat);
        if (current == host.flats.end()) throw std::out_of_range("invalid map<K, T> key");
        host.call(current->second, "closeflat", {}, host.currentFlat, host.currentFlat, false, true);
    }
    // The closing handler may have closed or replaced the stage.
    if (host.openStage != stage) return makeInteger(0);
    // Set before the call so that the openflat handler already sees its own flat as the current
    // one. When the stage has changed, the return above leaves currentFlat as the closing handler
    // left it.
    host.currentFlat = target;
    host.call(targetContext, "openflat", {}, target, target, false, true);
    return makeInteger(0);
}

ScriptValue openPuppetCommand(GameHost& host, const ScriptArguments& args, bool) {
    host.loadPuppet(argText(args, 0));
    return makeInteger(0);
}

ScriptValue closePuppetCommand(GameHost& host, const ScriptArguments&, bool) {
    host.unloadPuppet();
    return makeInteger(0);
}

// A clone is a second figure record that answers with the source's script and belongs to
// the source's cast or shop, so closing that entity closes the clone too.
void cloneFigure(GameHost& host, const ScriptArguments& args, bool isActor) {
    auto& states = isActor ? host.actorStates : host.propStates;
    const std::string cloneName = argText(args, 1);
    // Cloning onto a name already in use does nothing: the existing record is kept and the source
    // is not even looked up.
    if (states.count(cloneName) != 0) return;
    // A copy, not a reference, so the renaming below leaves the source's record alone. The clone
    // starts with the source's position, pose and other fields and changes independently from then
    // on.
    FigureState clone = host.figure(rawText(args, 0), isActor);
    // Saved before the rename, because the source's script context is found under this name
    // further down.
    const std::string sourceName = clone.name;
    clone.name = cloneName;
    states.insert_or_assign(cloneName, std::move(clone));
    (isActor ? host.actorNames : host.propNames).push_back(cloneName);
    auto& contexts = isActor ? host.actors : host.props;
    // The context is looked up by the name in the source's record, not by the raw argument, which
    // may be spelled differently.
    const auto source = contexts.find(sourceName);
    if (source == contexts.end()) throw std::out_of_range("invalid map<K, T> key");
    contexts[cloneName] = source->second;
}

ScriptValue cloneActor(GameHost& host, const ScriptArguments& args, bool) {
    cloneFigure(host, args, true);
    return makeInteger(0);
}

ScriptValue cloneProp(GameHost& host, const ScriptArguments& args, bool) {
    cloneFigure(host, args, false);
    return makeInteger(0);
}

// The same number as the command's opcode in the table below; the grab setting is stored under it
// in host.properties.
constexpr std::int32_t puppetGrabProperty = 12074;

ScriptValue puppetGrab(GameHost& host, const ScriptArguments& args, bool) {
    // An integer is refused even if it is 0 or 1: the argument is stored unchanged, so the
    // property keeps its Boolean kind.
    if (args.size() != 1 || args[0].kind != ScriptValue::Boolean) throw ScriptError(14, "puppetgrab requires a boolean");
    host.properties[puppetGrabProperty] = args[0];
    return makeInteger(0);
}

} // namespace

// Built once, on the first call; the opcode of each entry selects the handler beside it.
const std::vector<HostCommandEntry>& entityCommands() {
    static const std::vector<HostCommandEntry> commands{
        {12013, openCast},          {12056, openShop},           {12060, openStage},
        {12014, closeCast},         {12057, closeShop},          {12061, closeStage},
        {12018, openPuppetCommand}, {12042, closePuppetCommand}, {12062, goToFlat},
        {12075, cloneActor},        {12076, cloneProp},          {12074, puppetGrab},
    };
    return commands;
}

} // namespace vorn
