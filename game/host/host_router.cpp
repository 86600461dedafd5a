// The message router: finds the context a script's message is addressed to.

#include "game/host/game_host.hpp"

#include "game/script/script_error.hpp"

#include <stdexcept>

namespace vorn {

namespace {

// The decimal integer at the start of the text, as the original reads floor numbers.
std::int32_t readFloorNumber(const std::string& text) {
    std::size_t used = 0;
    long long value = 0;
    try {
        // stoll skips leading blanks and stops at the first character that is no digit, so "3rd"
        // gives 3. Text without a leading number throws, and both handlers replace the message so
        // that it names stoi.
        value = std::stoll(text, &used, 10);
    } catch (const std::invalid_argument&) {
        throw std::invalid_argument("invalid stoi argument");
    } catch (const std::out_of_range&) {
        throw std::out_of_range("stoi argument out of range");
    }
    // Catches values that fit the wider type but not 32 bits: 3000000000 parses above and is
    // refused here.
    if (value < INT32_MIN || value > INT32_MAX) throw std::out_of_range("stoi argument out of range");
    return static_cast<std::int32_t>(value);
}

template <typename Table> GameHost::Context* lookup(const Table& table, const std::string& name) {
    const auto found = table.find(name);
    return found == table.end() ? nullptr : found->second;
}

} // namespace

// Compares canonical names but returns the name the resource was opened under, which
// recipientContext then uses as the key for casts and shops. With no match the canonical name
// comes back unchanged.
std::string GameHost::openedNameOf(const std::string& canonical, ContextKind kind) const {
    for (const auto& resource : openResources)
        if (resource->kind == kind && canonicalName(resource->name) == canonical) return resource->openedName;
    return canonical;
}

GameHost::Context* GameHost::sceneContext(const std::string& name) {
    if (!openSet) return nullptr;
    // The name must already be folded, as only the scene's side is folded here. The first matching
    // scene wins.
    for (const SetScene& scene : openSet->scenes)
        if (foldName(scene.name) == name) return sceneContextOf(scene);
    return nullptr;
}

// One context per button serves every message to it: a compiled script keeps no state
// between calls, so it answers exactly as a freshly made one would.
GameHost::Context* GameHost::buttonContext(const ResourceTemplate& flat, Context* flatContext,
                                           const std::string& button) {
    for (std::size_t i = 0; i < flat.buttons.size(); ++i) {
        if (foldName(flat.buttons[i].name) != button) continue;
        // The key pairs the flat's context with the button's index, so equally named buttons on
        // two flats keep separate contexts. A new entry starts as null and is filled on first use.
        // Callers must have checked openStage, which the next step dereferences.
        Context*& made = buttonContexts[{flatContext, i}];
        if (made == nullptr)
            made = makeContext(button, scriptRecord(openStage->container, flat.buttons[i].scriptRecord), flatContext);
        return made;
    }
    return nullptr;
}

// The order of the searches decides which context wins when names collide: an actor called "door"
// hides a button, scene or floor of that name. Null means nothing open carries the name.
GameHost::Context* GameHost::openContextNamed(const std::string& name) {
    if (name == "boot") return bootContext;
    for (const auto* table : {&actors, &props, &flats})
        if (Context* found = lookup(*table, name)) return found;
    if (openStage != nullptr)
        for (const ResourceTemplate& flat : openStage->templates) {
            const auto flatContext = flats.find(foldName(flat.name));
            // A flat without a context is skipped, since its buttons would have no parent to be
            // made under.
            if (flatContext == flats.end()) continue;
            if (Context* found = buttonContext(flat, flatContext->second, name)) return found;
        }
    for (const auto* table : {&casts, &shops})
        if (Context* found = lookup(*table, name)) return found;
    if (openStage != nullptr && openStage->openedName == name) return stageContext;
    if (Context* found = sceneContext(name)) return found;
    for (const auto& [number, context] : floorContexts)
        if (context->name == name) return context;
    if (openSet && setName == name) return setContext;
    return nullptr;
}

// The name goes in as the folded recipient and comes out as the one route passes on as both me and
// target, or puts in its error. Null means the recipient is not loaded; an unknown opcode throws
// instead.
GameHost::Context* GameHost::recipientContext(const ScriptRoute& message, std::string& name) {
    switch (message.opcode) {
    case 12016:
    case 20084:
        return lookup(actors, name);
    case 12034:
    case 20085:
        return sceneContext(name);
    case 12045:
    case 20086:
        if (!currentPuppet) throw ScriptError(45, "no puppet open");
        return lookup(puppetContexts, name);
    case 12048:
    case 20087:
        name = openedNameOf(canonicalName(name), ContextKind::cast);
        return lookup(casts, name);
    case 12055:
    case 20088:
        return lookup(props, name);
    case 12059:
    case 20089:
        name = openedNameOf(canonicalName(name), ContextKind::shop);
        return lookup(shops, name);
    case 12066:
    case 20090: {
        const std::int32_t floor = readFloorNumber(name);
        // With three floors, 0, 1 and 2 pass and 3 throws. The test must precede the indexing of
        // floorScripts below.
        if (!openSet || floor < 0 || floor >= static_cast<std::int32_t>(setFloorCount))
            throw ScriptError(10, "floor recipient out of range");
        // Scripts address floors from 0 but the handler sees them from 1, so recipient "0" becomes
        // "1". The cache and the script list still use the number from 0.
        name = decimalText(floor + 1);
        // Reused like the button contexts below.
        Context*& made = floorMessageContexts[floor];
        if (made == nullptr)
            made = makeContext(name, scriptRecord(openSet->container, openSet->floorScripts[static_cast<std::size_t>(floor)]),
                               setContext);
        return made;
    }
    case 12067:
    case 20091:
        name = openSet ? setName : "none";
        return setContext;
    case 12068:
    case 20092: {
        if (openStage == nullptr) return nullptr;
        // Here the recipient names the flat and message.button the button.
        const ResourceTemplate* flat = findTemplate(*openStage, name);
        if (flat == nullptr) return nullptr;
        const auto flatContext = flats.find(foldName(flat->name));
        if (flatContext == flats.end()) return nullptr;
        // Replaced only once the flat is found, so a failure before this leaves the flat's name
        // for route's error, and a missing button puts its own name there.
        name = foldName(message.button);
        return buttonContext(*flat, flatContext->second, name);
    }
    case 12069:
    case 20093:
        return lookup(flats, name);
    case 12070:
    case 20094:
        name = openStage != nullptr ? openStage->openedName : "none";
        return stageContext;
    case 12081:
    case 20095:
        name = "boot";
        return bootContext;
    default:
        throw ScriptError(1, "unimplemented message route " + decimalText(message.opcode));
    }
}

ScriptResult GameHost::route(const ScriptRoute& message) {
    if (message.handlerOpcode != 0)
        throw ScriptError(1, "engine-coded deferred handler unsupported: " + decimalText(message.handlerOpcode));
    // Opcode 0 names no recipient: the message goes to the parent of the context now running. The
    // handler sees the parent's name as me, while target stays what the message carried. With
    // nothing running, the message counts as unhandled.
    if (message.opcode == 0) {
        if (callStack.empty()) return unhandledEventResult();
        Context* parent = callStack.back()->parent;
        const std::string me = parent != nullptr ? parent->name : message.me;
        return call(parent, message.handler, message.args, me, message.target, message.wantValue, true);
    }
    // Actors, props and flats, the usual recipients, are found by the name as written;
    // their contexts carry the folded name the handler sees as me and target, except clones.
    const ContextTable* items = nullptr;
    // Only these three kinds have a table that can be searched directly. For other opcodes items
    // stays null and the slower path below resolves the recipient.
    switch (message.opcode) {
    case 12016:
    case 20084:
        items = &actors;
        break;
    case 12055:
    case 20088:
        items = &props;
        break;
    case 12069:
    case 20093:
        items = &flats;
        break;
    default:
        break;
    }
    if (items != nullptr) {
        const auto found = items->find(UnfoldedName(message.recipient));
        if (found != items->end()) {
            Context* recipient = found->second;
            // Differing names mark a clone: an entry "guard2" that points to the context of
            // "guard" takes the call below, with "guard2" as me and target.
            if (sameName(recipient->name, found->first))
                return callAsItself(recipient, UnfoldedName(message.handler), message.args, message.wantValue, true);
            // A clone answers with its source's context under its own name; the copy outlives
            // the table entry, which the handler may remove.
            const std::string name = found->first;
            return call(recipient, message.handler, message.args, name, name, message.wantValue, true);
        }
    }
    // Also reached when the direct search found nothing, so a missing actor, prop or flat ends in
    // the same error as other recipients.
    std::string name = foldName(message.recipient);
    Context* recipient = recipientContext(message, name);
    if (recipient == nullptr) throw ScriptError(1, "message recipient not loaded: " + name);
    return call(recipient, message.handler, message.args, name, name, message.wantValue, true);
}

} // namespace vorn
