// Opening and closing the conversation partner.

#include "game/host/game_host.hpp"

#include "game/script/script_error.hpp"

namespace vorn {

void GameHost::loadPuppet(const std::string& name) {
    if (currentPuppet) throw ScriptError(45, "puppet already open");
    // Puppet and contexts are built in local variables first, so an exception while loading leaves
    // the members as they were.
    auto puppet = std::make_shared<const Puppet>(openPuppet(findResource(name)));
    ContextTable contexts;
    for (const PuppetScriptEntry& entry : puppet->scripts) {
        std::string scriptName = foldName(entry.name);
        // Of two scripts with the same folded name the first is kept.
        if (contexts.count(scriptName) != 0) continue;
        contexts[scriptName] = makeContext(scriptName, scriptRecord(puppet->container, entry.record), nullptr);
    }
    currentPuppet = puppet;
    puppetName = foldName(puppet->name);
    puppetContexts = std::move(contexts);
    properties[16050] = makeBoolean(true);
    // The callback runs once the members and the property are in place.
    if (puppetChanged_) puppetChanged_(currentPuppet);
    sendMedia(MediaKind::Refresh, "puppet");
}

void GameHost::unloadPuppet() {
    // The callback hears of the closing while the puppet is still held; the contexts are retired
    // before their table is cleared.
    if (puppetChanged_) puppetChanged_(nullptr);
    for (const auto& [name, context] : puppetContexts) retire(context, nullptr);
    currentPuppet.reset();
    puppetName = "none";
    puppetContexts.clear();
    sendMedia(MediaKind::Refresh, "set");
}

} // namespace vorn
