// Timers and the text items a changed flat prop may cover.

#include "game/host/game_host.hpp"

#include <algorithm>

namespace vorn {

void GameHost::setTimer(const std::string& kind, const std::string& name, const std::string& handler,
                        std::int32_t ticks) {
    std::erase_if(timers, [&](const Timer& timer) { return timer.kind == kind && timer.name == name; });
    Timer timer;
    timer.kind = kind;
    timer.name = name;
    timer.handler = handler;
    timer.interval = std::max(1, ticks);
    timer.due = static_cast<std::int64_t>(tickCount) + timer.interval;
    timers.push_back(std::move(timer));
}

void GameHost::killTimers(const std::string& kind, const std::string& name) {
    std::erase_if(timers, [&](const Timer& timer) {
        return (kind == "all" || timer.kind == kind) && (name == "all" || timer.name == name);
    });
}

void GameHost::removeTimersOf(const std::string& kind, const std::vector<std::string>& names) {
    std::erase_if(timers, [&](const Timer& timer) {
        return timer.kind == kind && std::find(names.begin(), names.end(), timer.name) != names.end();
    });
}

void GameHost::fireTimers() {
    const auto due = [this](const Timer& timer) {
        return !timer.paused && timer.due <= static_cast<std::int64_t>(tickCount);
    };
    // Most ticks nothing is due, and the copy below is not needed.
    if (std::none_of(timers.begin(), timers.end(), due)) return;
    // Handlers may set and kill timers; each due timer of the copy is taken from the live list.
    const std::vector<Timer> pending = timers;
    for (const Timer& copy : pending) {
        if (!due(copy)) continue;
        const auto live = std::find_if(timers.begin(), timers.end(), [&](const Timer& timer) {
            return timer.kind == copy.kind && timer.name == copy.name && timer.due == copy.due;
        });
        if (live == timers.end()) continue;
        timers.erase(live);
        Context* recipient = nullptr;
        if (copy.kind == "actor" || copy.kind == "prop" || copy.kind == "flat") {
            const ContextTable& table = copy.kind == "actor" ? actors : copy.kind == "prop" ? props : flats;
            const auto found = table.find(copy.name);
            if (found != table.end()) recipient = found->second;
        } else if (copy.kind == "scene" && openSet) {
            const SetScene* last = nullptr;
            for (const SetScene& scene : openSet->scenes)
                if (foldName(scene.name) == copy.name) last = &scene;
            if (last != nullptr) recipient = sceneContextOf(*last);
        }
        if (recipient == nullptr) continue;
        call(recipient, copy.handler, {}, copy.name, copy.name, false, true);
    }
}

void GameHost::pruneTextItems() {
    std::set<std::string> taken;
    taken.swap(changedProps);
    if (taken.empty()) return;
    const auto items = textItems.find(currentFlat);
    if (items == textItems.end() || items->second.empty()) return;
    std::erase_if(taken, [&](const std::string& name) {
        const auto prop = propStates.find(name);
        return prop == propStates.end() || !prop->second.visible || prop->second.positioned;
    });
    // What remains are flat props that may now cover a text's anchor; which texts they cover
    // is answered by the composed picture's hit regions.
    if (!taken.empty() && propCover_) {
        const auto covers = propCover_(taken);
        std::erase_if(items->second, [&](const TextItem& item) {
            return item.x >= 0 && item.x <= 511 && item.y >= 1 && item.y <= 384 && covers(item.x, item.y - 1);
        });
    }
}

} // namespace vorn
