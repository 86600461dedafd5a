/*
 * Builds a host that is ready to run scripts, adds contexts to it and removes them in two stages.
 * Construction indexes the folder, compiles the boot script and binds the built-ins; boot() then
 * runs the script's handler. A context starts in liveContexts, moves to pendingContexts when its
 * root is retired, and is destroyed by releasePending, so a handler still running in it keeps a
 * valid program.
 */
#include "game/host/game_host.hpp"

#include "game/formats/resource_container.hpp"
#include "game/script/script_error.hpp"

#include <iterator>
#include <stdexcept>

namespace vorn {

namespace {

// Initial property values: the motion-step duration in ticks (16022), the wave volume
// level (16033) and the flags the original game starts with.
void storeInitialProperties(std::map<std::int32_t, ScriptValue>& properties) {
    properties[motionStepProperty] = makeInteger(3);
    properties[16007] = makeBoolean(true);
    properties[16008] = makeBoolean(true);
    properties[16035] = makeInteger(0);
    properties[16037] = makeBoolean(false);
    properties[16045] = makeBoolean(false);
    properties[16033] = makeInteger(9);
}

} // namespace

GameHost::GameHost(std::filesystem::path folder, MediaConsumer consumer) : gameFolder(std::move(folder)) {
    // Checked before anything is built, because sendMedia calls the consumer without testing it.
    if (!consumer) throw std::runtime_error("game host requires a media consumer");
    mediaConsumer_ = std::move(consumer);
    resourceIndex = buildResourceIndex(gameFolder);
    storeInitialProperties(properties);
    // Needs the index built above; the container is closed again when the constructor ends.
    const ResourceContainer boot = openContainer(findResource("bootfile"));
    bootContext = makeContext("boot", boot.record(1), nullptr);
    bind();
}

GameHost::~GameHost() = default;

void GameHost::boot() { call(bootContext, "boot", {}, "boot", "boot", false, true); }

std::int32_t GameHost::propertyNumber(std::int32_t key) const {
    const auto found = properties.find(key);
    // A plain lookup, so asking for an unset key adds no entry to the table.
    return found == properties.end() ? 0 : found->second.number;
}

const std::filesystem::path& GameHost::findResource(const std::string& name) const {
    return vorn::findResource(resourceIndex, name);
}

GameHost::Context* GameHost::makeContext(std::string name, ResourceBytes record, Context* parent, ProgramRoom* room) {
    // An empty record never reaches the compiler, and `room` is then ignored.
    ScriptProgram program = record.size == 0 ? ScriptProgram::fromTokens({})
                            : room != nullptr ? ScriptProgram(record, *room)
                                              : ScriptProgram(record);
    return &liveContexts.emplace_back(Context{std::move(name), std::move(program), parent});
}

void GameHost::sendMedia(MediaKind kind, std::string name, std::int32_t amount, std::int32_t flag,
                         std::filesystem::path path) {
    Media request = mediaRequest(kind);
    request.name = std::move(name);
    request.amount = amount;
    request.flag = flag;
    request.path = std::move(path);
    sendMedia(request);
}

void GameHost::sendMedia(const Media& request) { mediaConsumer_(request); }

void GameHost::retire(const Context* root, ResourceContext* resource) {
    // True for root itself and for its descendants at any depth. A parent spliced away earlier in
    // the walk still links its children to root, since splicing keeps the node and its parent
    // pointer.
    const auto reaches = [root](const Context* context) {
        for (; context != nullptr; context = context->parent)
            if (context == root) return true;
        return false;
    };
    if (root != nullptr) {
        for (auto it = liveContexts.begin(); it != liveContexts.end();) {
            // Taken before the splice: afterwards `it` belongs to pendingContexts, and stepping it
            // would leave the live list.
            const auto next = std::next(it);
            if (reaches(&*it)) pendingContexts.splice(pendingContexts.end(), liveContexts, it);
            it = next;
        }
    }
    for (auto it = openResources.begin(); it != openResources.end(); ++it) {
        if (it->get() == resource) {
            pendingResources.push_back(std::move(*it));
            openResources.erase(it);
            // The erase has invalidated `it`, so the loop must end here.
            break;
        }
    }
}

ResourceBytes scriptRecord(const ResourceContainer& container, std::uint32_t index) {
    if (index == 0) return {};
    return container.record(index);
}

void GameHost::releasePending() {
    // Contexts go before the resources retired with them.
    pendingContexts.clear();
    pendingResources.clear();
}

} // namespace vorn
