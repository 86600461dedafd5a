// What a read checkpoint must satisfy before the running game may take its state over: every
// name it mentions resolves in the host it was read into, every setting the game relies on
// is present and in range. A failure here leaves the running game untouched.

#include "game/checkpoint/checkpoint_archive.hpp"

#include "game/host/game_host.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

namespace vorn {

namespace {

// checkRead compares the host's cursor name with these exactly, letter case included, so "Arrow"
// is refused. The search scans the whole array, so the order carries no meaning.
constexpr std::array<std::string_view, 9> cursorNames{"arrow", "fist",  "goleft", "goright", "gostrait",
                                                      "hand",  "sight", "touch",  "watch"};
// Key of the property whose text names the theme bank. Unlike the four settings checkRead asks
// for, it may be absent.
constexpr std::int32_t lastThemeProperty = 20079;
constexpr std::int32_t waveVolumeProperty = 16033;
constexpr std::uint32_t maxPaletteColor = 0xFFFFFF;

// The message is a plain C string evaluated before the call. The timer check in checkRead joins
// strings for its message, so it tests first and throws by itself.
void require(bool holds, const char* message) {
    if (!holds) throw std::runtime_error(message);
}

// The open resources of one kind by canonical name, found once for all the figures they hold
// (the first of a name, as a search in opening order finds it).
std::map<std::string_view, const ResourceContext*> openEntityResources(const GameHost& host, ContextKind kind) {
    // Keys and values point into the resources held by host.openResources, so the map may be used
    // only while that list keeps them open under the same names.
    std::map<std::string_view, const ResourceContext*> resources;
    // emplace leaves an existing entry alone, which is what makes the first opened resource of a
    // name win.
    for (const auto& resource : host.openResources)
        if (resource->kind == kind) resources.emplace(resource->openedName, resource.get());
    return resources;
}

// Checks the figures of one kind and also registers each of them in the host: on success
// host.actors or host.props holds an entry under the figure's own name. The checks for timers rely
// on those entries, so this has to run before them.
void checkFigures(GameHost& host, bool actors) {
    const auto& names = actors ? host.actorNames : host.propNames;
    auto& states = actors ? host.actorStates : host.propStates;
    auto& contexts = actors ? host.actors : host.props;
    const auto& entities = actors ? host.casts : host.shops;
    const ContextKind kind = actors ? ContextKind::cast : ContextKind::shop;

    const std::map<std::string_view, const ResourceContext*> resources = openEntityResources(host, kind);
    std::set<std::string> seen;
    // Together with the size comparison after the loop this proves that the order list and the
    // records hold the same names, each once. With names a, b and records a, b, c the loop passes,
    // and 2 against 3 then fails.
    for (const std::string& name : names)
        require(states.count(name) != 0 && seen.insert(name).second, "checkpoint entity order is invalid");
    require(names.size() == states.size(), "checkpoint entity order is incomplete");

    for (const auto& [name, state] : states) {
        bool valid = name == state.name && state.animStep >= 0 && state.scale <= 32767;
        const std::string& entity = state.owner.entity;
        const std::string& templateName = state.owner.templateName;
        const ResourceContext* resource = nullptr;
        const ResourceTemplate* found = nullptr;
        // The resource stays null when the owner has no template, its entity is unknown or its
        // file is not open. Then no template is found and the figure is refused below, so these
        // cases need no message of their own.
        if (valid && state.owner.hasTemplate && entities.count(entity) != 0) {
            const auto open = resources.find(entity);
            if (open != resources.end()) resource = open->second;
        }
        if (resource != nullptr) found = findTemplate(*resource, templateName);
        const auto context = contexts.find(templateName);
        valid = valid && found != nullptr && context != contexts.end();
        // An empty pose is accepted; a named one must exist in the template, which is known to be
        // non-null here because valid already includes that test.
        if (valid && !state.pose.empty()) valid = findPose(*found, state.pose) != nullptr;
        require(valid, "checkpoint entity is invalid");
        // The figure shares the context entry of its template, found above under the template's
        // name. insert_or_assign replaces an entry already present under the figure's name.
        contexts.insert_or_assign(name, context->second);
    }
}

// Folds the scene's name but not the one passed in, so the caller's name must already be in folded
// form to match.
bool sceneNamed(const GameHost& host, const std::string& name) {
    if (!host.openSet) return false;
    return std::any_of(host.openSet->scenes.begin(), host.openSet->scenes.end(),
                       [&](const SetScene& scene) { return foldName(scene.name) == name; });
}

// The kind is compared exactly, and an unknown kind counts as a missing recipient. Actors and
// props are looked up in the tables checkFigures fills.
bool timerRecipientExists(const GameHost& host, const Timer& timer) {
    if (timer.kind == "actor") return host.actors.count(timer.name) != 0;
    if (timer.kind == "prop") return host.props.count(timer.name) != 0;
    if (timer.kind == "flat") return host.flats.count(timer.name) != 0;
    if (timer.kind == "scene") return sceneNamed(host, timer.name);
    return false;
}

} // namespace

void CheckpointArchive::checkRead(GameHost& host) const {
    // "none" stands for no current flat and is accepted without a lookup.
    require(host.currentFlat == "none" || host.flats.count(host.currentFlat) != 0, "checkpoint flat is missing");
    require(std::find(cursorNames.begin(), cursorNames.end(), host.cursorName) != cursorNames.end(),
            "checkpoint cursor is invalid");
    // Without an open set there is no scene to stand in, so the standpoint is left unchecked.
    if (host.openSet)
        require(host.sceneAtStandpoint() != nullptr && host.standpoint.facing >= 1 && host.standpoint.facing <= 4,
                "checkpoint position is invalid");
    // Presence is settled here so that the at calls below cannot throw their own out-of-range
    // error instead of a checkpoint message.
    for (const std::int32_t setting : {16007, 16008, motionStepProperty, waveVolumeProperty})
        require(host.properties.count(setting) != 0, "checkpoint setting is missing");
    // Visits the palette properties that exist from 30000 to 30255, both included, in key order.
    // Missing colors are accepted. The sign is tested before the cast to unsigned.
    for (auto it = host.properties.lower_bound(30000); it != host.properties.end() && it->first <= 30255; ++it)
        require(it->second.isInteger() && it->second.number >= 0 &&
                    static_cast<std::uint32_t>(it->second.number) <= maxPaletteColor,
                "checkpoint palette color is invalid");
    const std::int32_t stepTicks = host.properties.at(motionStepProperty).number;
    const std::int32_t waveVolume = host.properties.at(waveVolumeProperty).number;
    require(stepTicks >= 1 && stepTicks <= 1000 && waveVolume >= 0 && waveVolume <= 9,
            "checkpoint timing or volume is invalid");
    // Both calls must come before the timer loop: a timer for a figure is found through the entry
    // registered here.
    checkFigures(host, true);
    checkFigures(host, false);
    for (const ActorMotion& motion : host.motions)
        require(host.actorStates.count(motion.actor) != 0, "checkpoint walk actor is missing");
    for (const Timer& timer : host.timers)
        if (!timerRecipientExists(host, timer))
            throw std::runtime_error("checkpoint timer recipient is missing: " + timer.kind + ":" + timer.name);
    // A checkpoint without this property, or with the text "none", needs no theme bank.
    const auto theme = host.properties.find(lastThemeProperty);
    // The theme is started again from its bank's playlist, so the bank must have one.
    if (theme != host.properties.end() && theme->second.text != "none")
        require(host.soundBanks.findThemeBank(theme->second.text) != nullptr, "checkpoint theme is missing");
}

} // namespace vorn
