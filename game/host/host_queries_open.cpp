// Queries on what is open: figures, casts, shops, the stage's flats, the puppet's scripts
// and the sound banks, counted and named by position.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <algorithm>

namespace vorn {

namespace {

// Counts are the upper end of the positions the matching queries accept, so a script can run from
// 1 to the count.
ScriptValue countOf(std::size_t size) { return makeInteger(static_cast<std::int32_t>(size)); }

// Positions start at 1: for three entries, 1 to 3 pass. Zero and negative numbers are refused
// first, as they would turn into huge values when made unsigned.
bool inRange(std::int32_t index, std::size_t size) { return index >= 1 && static_cast<std::size_t>(index) <= size; }

// The figure at position i of its name list; the value register receives the header name
// of the cast or shop it came from.
ScriptValue figureAt(GameHost& host, const ScriptArguments& args, bool isActor) {
    // Names stand in the order in which figures were added, and closing a cast or shop moves later
    // ones to lower positions. A position is therefore good only until the next opening or
    // closing.
    const std::vector<std::string>& names = isActor ? host.actorNames : host.propNames;
    const std::int32_t index = argInt(args, 0);
    if (!inRange(index, names.size())) throw ScriptError(10, "entity index out of range");
    const std::string name = names[static_cast<std::size_t>(index) - 1];
    const FigureState& figure = host.figure(name, isActor);
    const std::string& entity = figure.owner.entity;
    const ContextKind kind = isActor ? ContextKind::cast : ContextKind::shop;
    // The owner is found by the name it was opened under, but the name reported below is the
    // resource's own, and the two may differ.
    const auto owner = std::find_if(host.openResources.begin(), host.openResources.end(), [&](const auto& resource) {
        return resource->kind == kind && resource->openedName == entity;
    });
    if (owner == host.openResources.end()) throw ScriptError(10, "entity resource is not open");
    // The command gives two answers, the figure's name as its value and the source through this
    // register. The register is written only once nothing can fail with an error code any more.
    host.valueRegister = makeString(foldName((*owner)->name));
    return makeString(name);
}

ScriptValue actorCount(GameHost& host, const ScriptArguments&, bool) { return countOf(host.actorNames.size()); }
ScriptValue propCount(GameHost& host, const ScriptArguments&, bool) { return countOf(host.propNames.size()); }
ScriptValue actorAt(GameHost& host, const ScriptArguments& args, bool) { return figureAt(host, args, true); }
ScriptValue propAt(GameHost& host, const ScriptArguments& args, bool) { return figureAt(host, args, false); }

// The i-th name of a context table in ascending byte order.
ScriptValue tableNameAt(const GameHost::ContextTable& table, const ScriptArguments& args) {
    // The table's own order means nothing to a script, so the names are sorted anew for each call.
    // With "harbour" and "attic" open, position 1 is "attic"; opening another entity may shift the
    // positions.
    const std::int32_t index = argInt(args, 0);
    if (!inRange(index, table.size())) throw ScriptError(10, "resource index out of range");
    std::vector<std::string> names;
    names.reserve(table.size());
    for (const auto& entry : table) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return makeString(names[static_cast<std::size_t>(index) - 1]);
}

ScriptValue castCount(GameHost& host, const ScriptArguments&, bool) { return countOf(host.casts.size()); }
ScriptValue shopCount(GameHost& host, const ScriptArguments&, bool) { return countOf(host.shops.size()); }
ScriptValue castAt(GameHost& host, const ScriptArguments& args, bool) { return tableNameAt(host.casts, args); }
ScriptValue shopAt(GameHost& host, const ScriptArguments& args, bool) { return tableNameAt(host.shops, args); }

// Without a stage the count is 0 and no error is raised, unlike flatToIndex.
ScriptValue flatCount(GameHost& host, const ScriptArguments&, bool) {
    return countOf(host.openStage != nullptr ? host.openStage->templates.size() : 0);
}

ScriptValue flatAt(GameHost& host, const ScriptArguments& args, bool) {
    const std::int32_t index = argInt(args, 0);
    // A missing stage and a bad position give the same error, which fits a count of 0.
    if (host.openStage == nullptr || !inRange(index, host.openStage->templates.size()))
        throw ScriptError(10, "flat index out of range");
    return makeString(foldName(host.openStage->templates[static_cast<std::size_t>(index) - 1].name));
}

// The reverse of flatAt, with 0 for a name that no flat bears. Only a missing stage is an error. A
// stage without flats answers before the argument is even read.
ScriptValue flatToIndex(GameHost& host, const ScriptArguments& args, bool) {
    if (host.openStage == nullptr) throw ScriptError(11, "flattoindex requires an open stage");
    const std::vector<ResourceTemplate>& flats = host.openStage->templates;
    if (flats.empty()) return makeInteger(0);
    const std::string wanted = argText(args, 0);
    // The first flat of a name wins if several share it, and the position is one more than the
    // index: the flat at index 0 gives 1.
    for (std::size_t i = 0; i < flats.size(); ++i)
        if (foldName(flats[i].name) == wanted) return makeInteger(static_cast<std::int32_t>(i) + 1);
    return makeInteger(0);
}

// Gives "none" when no flat is current, as after closeStage.
ScriptValue currentFlat(GameHost& host, const ScriptArguments&, bool) { return makeString(host.currentFlat); }

// The name comes from the resource itself, not from the name the script opened it by.
ScriptValue stageName(GameHost& host, const ScriptArguments&, bool) {
    return makeString(host.openStage != nullptr ? foldName(host.openStage->name) : "none");
}

ScriptValue puppetName(GameHost& host, const ScriptArguments&, bool) { return makeString(host.puppetName); }

ScriptValue openSetName(GameHost& host, const ScriptArguments&, bool) {
    return makeString(host.openSet ? foldName(host.openSet->scriptName) : "none");
}

// Shared by the puppet queries, so each fails with code 45 when no puppet is open. The reference
// points into the host and is meant for use within one command.
const Puppet& openPuppet(const GameHost& host) {
    if (!host.currentPuppet) throw ScriptError(45, "no puppet open");
    return *host.currentPuppet;
}

// Without a puppet this is an error and not a count of 0, unlike flatCount.
ScriptValue puppetScriptCount(GameHost& host, const ScriptArguments&, bool) {
    return countOf(openPuppet(host).scripts.size());
}

ScriptValue puppetScriptAt(GameHost& host, const ScriptArguments& args, bool) {
    const Puppet& puppet = openPuppet(host);
    // Read after the puppet check, so a missing puppet is reported ahead of a bad position.
    const std::int32_t index = argInt(args, 0);
    if (!inRange(index, puppet.scripts.size())) throw ScriptError(10, "puppet script index out of range");
    return makeString(foldName(puppet.scripts[static_cast<std::size_t>(index) - 1].name));
}

// The caller receives a share in the bank, which keeps it alive while the command reads it.
std::shared_ptr<SoundBank> openBank(const GameHost& host, const ScriptArguments& args) {
    const std::string name = argText(args, 0);
    std::shared_ptr<SoundBank> bank = host.soundBanks.findSoundBank(name);
    if (!bank) throw ScriptError(10, "sound bank is not open: " + name);
    return bank;
}

// This is the same count that bankSoundAt takes as its upper limit.
ScriptValue bankSoundCount(GameHost& host, const ScriptArguments& args, bool) {
    return makeInteger(openBank(host, args)->plainCount());
}

// Takes the bank as first argument and the position as second. A closed bank is an error, but a
// position outside 1 to the count gives an empty text, where the other queries by position throw.
ScriptValue bankSoundAt(GameHost& host, const ScriptArguments& args, bool) {
    const std::shared_ptr<SoundBank> bank = openBank(host, args);
    const std::int32_t index = argInt(args, 1);
    if (index < 1 || index > bank->plainCount()) return makeString("");
    // The test above has ruled out negative positions, so the change to unsigned keeps the value.
    return makeString(foldName(bank->identifierAt(static_cast<std::uint32_t>(index))));
}

} // namespace

// Built on the first call and then left alone, since the bindings point at its entries. Commands
// here read the host's tables; the value register is the one thing that figureAt changes.
const std::vector<HostCommandEntry>& openThingQueries() {
    static const std::vector<HostCommandEntry> commands{
        {20012, actorCount},        {20013, actorAt},        {20031, propCount},   {20032, propAt},
        {20029, castCount},         {20030, castAt},         {20033, shopCount},   {20034, shopAt},
        {20035, flatCount},         {20036, flatAt},         {20037, flatToIndex}, {20038, currentFlat},
        {20048, stageName},         {20049, puppetName},     {20053, openSetName}, {20046, puppetScriptCount},
        {20047, puppetScriptAt},    {20014, bankSoundCount}, {20015, bankSoundAt},
    };
    return commands;
}

} // namespace vorn
