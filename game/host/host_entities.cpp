// Casts, shops and the stage: opening, announcing, closing, and the figure records.

#include "game/host/game_host.hpp"

#include "game/script/script_error.hpp"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace vorn {

namespace {

// Both ends belong to the range, so it covers 256 property numbers. Opening a stage with its
// announcement drops whatever is set there.
constexpr std::int32_t firstPaletteOverride = 30000;
constexpr std::int32_t lastPaletteOverride = 30255;

// The look-up never adds an entry. A missing name raises std::out_of_range, which runCommand turns
// into a std::runtime_error with the opcode in front when a command led here.
template <typename Table> GameHost::Context* contextOf(const Table& table, const std::string& name) {
    const auto found = table.find(name);
    if (found == table.end()) throw std::out_of_range("invalid map<K, T> key");
    return found->second;
}

// An entry of openNames holds the name as it was passed in, so only its canonical form can be
// compared with an entity's name.
bool sameNamedEntity(const std::pair<std::string, ContextKind>& entry, ContextKind kind, const std::string& name) {
    return entry.second == kind && canonicalName(entry.first) == name;
}

} // namespace

// Cuts the folder and the last extension, then folds: "data/Harbour.cst" gives "harbour" and
// "a.b.cst" gives "a.b". A leading dot starts no extension, so ".cst" stays whole, as do "." and
// "..". Text ending in a slash gives an empty name.
std::string canonicalName(std::string_view text) {
    const std::size_t slash = text.find_last_of("/\\");
    std::string_view leaf = slash == std::string_view::npos ? text : text.substr(slash + 1);
    if (leaf != "." && leaf != "..") {
        const std::size_t dot = leaf.rfind('.');
        if (dot != std::string_view::npos && dot != 0) leaf = leaf.substr(0, dot);
    }
    return foldName(leaf);
}

// Reads the resource, builds the contexts, files them in the host's tables and last runs the
// opening handlers. The handlers may therefore use everything just opened, and may also close it
// again.
void GameHost::openEntity(const std::string& name, ContextKind kind, bool announce) {
    const std::string canonical = canonicalName(name);
    if (kind == ContextKind::stage) {
        // A second stage is an error, whereas a cast or shop that is already open is left as it
        // is, without a second announcement.
        if (openStage != nullptr) throw ScriptError(11, "a stage is already open");
    } else if ((kind == ContextKind::cast ? casts : shops).count(canonical) != 0) {
        return;
    }

    auto resource = std::make_unique<ResourceContext>(openResourceContext(findResource(name), kind));
    // This is the key that ties a figure to its resource: a figure's owner.entity holds the same
    // canonical name, and closing, the warm checks and the animation step all compare the two.
    resource->openedName = canonical;
    // Everything that can fail is done before the host changes: a script that does not
    // compile leaves no half-open entity behind.
    ResourceContext& opened = *resource;
    ProgramRoom programs;
    // The entity has no parent and each item below gets the entity as its parent, so an event that
    // an actor does not handle climbs to its cast and ends there.
    Context* entity = makeContext(canonical, opened.scriptBytes(), nullptr, &programs);
    // Each item is filed under its context's name, which lives as long as the context.
    std::vector<Context*> items;
    items.reserve(opened.templates.size());
    try {
        for (const ResourceTemplate& item : opened.templates)
            items.push_back(
                makeContext(foldName(item.name), scriptRecord(opened.container, item.scriptRecord), entity, &programs));
    } catch (...) {
        // No resource is handed over, because the local pointer still owns it and frees it when
        // the exception leaves.
        retire(entity, nullptr);
        throw;
    }

    openNames.emplace_back(name, kind);
    // Moving the pointer does not move the resource, so the reference `opened` stays good for the
    // rest of the method.
    openResources.push_back(std::move(resource));

    if (kind == ContextKind::stage) {
        openStage = &opened;
        stageContext = entity;
        flats.clear();
        currentFlat = "none";
        flats.reserve(items.size());
        for (Context* context : items) flats.insert_or_assign(context->name, context);
    } else {
        const bool isCast = kind == ContextKind::cast;
        (isCast ? casts : shops)[canonical] = entity;
        auto& contexts = isCast ? actors : props;
        auto& states = isCast ? actorStates : propStates;
        auto& names = isCast ? actorNames : propNames;
        contexts.reserve(contexts.size() + items.size());
        states.reserve(states.size() + items.size());
        // By doubling: a vector reserved to the size needed would be moved for every cast.
        if (names.size() + items.size() > names.capacity())
            names.reserve(std::max(names.size() + items.size(), 2 * names.capacity()));
        // A figure name already in the table is taken over: context and state now belong to this
        // entity, with the state started afresh, and the name is listed once more.
        for (Context* context : items) {
            const std::string& itemName = context->name;
            contexts.insert_or_assign(itemName, context);
            const auto [state, added] = states.try_emplace(itemName, canonical, itemName);
            if (!added) state->second = FigureState(canonical, itemName);
            names.push_back(itemName);
        }
    }
    // A stage opened without the announcement also keeps "none" as its current flat and keeps the
    // palette properties, since both are changed only below.
    if (!announce) return;

    // The order differs by kind: a cast hears its event before its actors, a shop after its props.
    // An entity without the handler raises no error, because these names are engine events.
    switch (kind) {
    case ContextKind::cast:
        call(entity, "opencast", {}, canonical, canonical, false, true);
        for (const UnfoldedName openActor("openactor"); Context* context : items)
            callAsItself(context, openActor, {}, false, true);
        break;
    case ContextKind::shop:
        for (const UnfoldedName openProp("openprop"); Context* context : items)
            callAsItself(context, openProp, {}, false, true);
        call(entity, "openshop", {}, canonical, canonical, false, true);
        break;
    case ContextKind::stage: {
        properties.erase(properties.lower_bound(firstPaletteOverride), properties.upper_bound(lastPaletteOverride));
        // Kept as a copy of the name, to be compared after the openstage handler has run. The flat
        // becomes current before that handler, which can thus already ask for it.
        const std::string firstFlat = items.empty() ? std::string() : items.front()->name;
        if (!items.empty()) currentFlat = firstFlat;
        call(entity, "openstage", {}, canonical, canonical, false, true);
        // The stage's own handler may have closed the stage or moved to another flat.
        if (openStage == &opened && !items.empty() && currentFlat == firstFlat)
            call(contextOf(flats, firstFlat), "openflat", {}, firstFlat, firstFlat, false, true);
        break;
    }
    }
}

// Closing handlers run first, while the entity and its figures are still in the tables. Only then
// are timers, motions, balls, states and contexts taken away, and the entity's context and
// resource are retired last.
void GameHost::closeEntity(const std::string& name, ContextKind kind) {
    const bool isCast = kind == ContextKind::cast;
    const std::string canonical = openedNameOf(canonicalName(name), kind);
    auto& entities = isCast ? casts : shops;
    const auto found = entities.find(canonical);
    if (found == entities.end()) throw ScriptError(10, "entity resource is not open: " + canonical);
    Context* entity = found->second;

    call(entity, isCast ? "closecast" : "closeshop", {}, canonical, canonical, false, true);

    auto& contexts = isCast ? actors : props;
    auto& states = isCast ? actorStates : propStates;
    auto& names = isCast ? actorNames : propNames;
    // The names are copied after the entity's own handler and before the figures' handlers, so the
    // loop that runs handlers does not walk a list they may change. A figure counts only if its
    // state still names this entity as the source of its template.
    std::vector<std::string> members;
    for (const std::string& figureName : names) {
        const auto state = states.find(figureName);
        if (state != states.end() && state->second.owner.hasTemplate && state->second.owner.entity == canonical)
            members.push_back(figureName);
    }
    for (const UnfoldedName closeFigure(isCast ? "closeactor" : "closeprop"); const std::string& member : members)
        call(contextOf(contexts, member), closeFigure, {}, member, member, false, true);

    // Whatever refers to a figure goes along with its state. A motion left behind would make
    // stepMotions fail with "unknown actor" on the next tick.
    removeTimersOf(isCast ? "actor" : "prop", members);
    const auto isMember = [&](const std::string& figureName) {
        return std::find(members.begin(), members.end(), figureName) != members.end();
    };
    if (isCast)
        std::erase_if(motions, [&](const ActorMotion& motion) { return isMember(motion.actor); });
    else
        for (BallSlot& slot : balls)
            if (slot.active && isMember(slot.prop)) slot = BallSlot{};
    for (const std::string& member : members) {
        states.erase(member);
        contexts.erase(member);
        const auto listed = std::find(names.begin(), names.end(), member);
        if (listed != names.end()) names.erase(listed);
    }
    entities.erase(canonical);
    // The entry keeps the name as the script wrote it ("Harbour.cst"), so it is matched by
    // the canonical name; a stale entry would reopen the entity from a checkpoint.
    std::erase_if(openNames, [&](const auto& entry) { return sameNamedEntity(entry, kind, canonical); });

    ResourceContext* resource = nullptr;
    for (const auto& open : openResources)
        if (open->kind == kind && open->openedName == canonical) {
            resource = open.get();
            break;
        }
    retire(entity, resource);
    sendMedia(MediaKind::Refresh, "set");
}

void GameHost::closeStage() {
    if (openStage == nullptr) throw ScriptError(11, "stage is not open");
    // Remembered so that each handler below can be followed by a check: if it closed the stage or
    // opened another, the rest of this close must not touch the new state.
    ResourceContext* stage = openStage;
    Context* entity = stageContext;
    call(entity, "closestage", {}, stage->openedName, stage->openedName, false, true);
    if (openStage != stage) return;
    if (currentFlat != "none") call(contextOf(flats, currentFlat), "closeflat", {}, currentFlat, currentFlat, false, true);
    if (openStage != stage) return;

    std::erase_if(timers, [](const Timer& timer) { return timer.kind == "flat"; });
    textItems.clear();
    changedProps.clear();
    flats.clear();
    // A button goes when the stage's context is its own or any ancestor of it. The climb reads the
    // contexts, so it has to come before the stage is retired.
    std::erase_if(buttonContexts, [entity](const auto& entry) {
        for (const Context* context = entry.second; context != nullptr; context = context->parent)
            if (context == entity) return true;
        return false;
    });
    currentFlat = "none";
    openStage = nullptr;
    stageContext = nullptr;
    // The kind alone is enough here, as openEntity allows one stage at a time.
    std::erase_if(openNames, [](const auto& entry) { return entry.second == ContextKind::stage; });
    retire(entity, stage);
    sendMedia(MediaKind::Refresh, "set");
}

FigureState& GameHost::figure(const std::string& name, bool isActor) {
    auto& states = isActor ? actorStates : propStates;
    // The name is folded here, so callers may pass it as the script wrote it. The reference
    // returned ends with the figure's state, which closeEntity erases.
    const auto found = states.find(foldName(name));
    if (found == states.end()) throw ScriptError(10, std::string("unknown ") + (isActor ? "actor: " : "prop: ") + name);
    return found->second;
}

} // namespace vorn
