// The player's input reaching the scripts: mouse-downs, keys, menu actions, idle steps.

#include "game/host/game_host.hpp"

namespace vorn {

namespace {

// The on-screen button a menu action presses on a flat; empty when none.
std::string menuButton(const std::string& action, const std::string& flat) {
    if (action == "help" && flat == "score") return "help";
    // "close" and "menu" press the same button, whose name depends on the flat; on a flat not
    // listed here they fall through to the empty result.
    if (action == "close" || action == "menu") {
        if (flat == "map") return "untitled";
        if (flat == "avatar" || flat == "score") return "ok";
        if (flat == "mainpanel") return "horn";
    }
    if (action == "inventory" && flat == "mainpanel") return "self";
    if (action == "map" && flat == "mainpanel") return "map";
    return {};
}

} // namespace

void GameHost::mouseDown(std::int32_t x, std::int32_t y, const std::string& kind, const std::string& name) {
    // The pointer fields are stored before the call so that scripts run by the event can read
    // where the pointer is and what is under it.
    pointerX = x;
    pointerY = y;
    pointerKind = kind;
    pointerName = name;
    // x fills the high 16 bits and y the low 16, so (3, 5) becomes 3 * 65536 + 5 = 196613. The
    // mask keeps the sign bits of a negative y out of x's half.
    const std::int32_t point = static_cast<std::int32_t>((static_cast<std::uint32_t>(x) << 16) |
                                                         (static_cast<std::uint32_t>(y) & 0xFFFFu));
    call(bootContext, "mousedown", {makeInteger(point)}, "boot", "boot", false, true);
}

// Unlike mousedown, idle carries no argument, so the pointer fields are the only place its
// position is passed on.
void GameHost::idleStep(std::int32_t x, std::int32_t y, const std::string& kind, const std::string& name) {
    pointerX = x;
    pointerY = y;
    pointerKind = kind;
    pointerName = name;
    call(bootContext, "idle", {}, "boot", "boot", false, true);
}

void GameHost::keyEvent(const std::string& keyName, bool isRepeat) {
    // The shortcuts apply to a fresh press on the main panel with no puppet open; other keys and
    // all repeats go to the boot script.
    if (!isRepeat && !currentPuppet && currentFlat == "mainpanel") {
        const std::string key = foldName(keyName);
        bool compassKey = false;
        // A key the scripts have assigned to a compass direction wins over a shortcut: if keynorth
        // holds "m", pressing m is sent as keydown and does not open the map.
        for (const char* global : {"keynorth", "keyeast", "keywest"})
            if (vm.hasGlobal(global) && foldName(vm.global(global).text) == key) compassKey = true;
        if (!compassKey) {
            // Returning here means the boot script gets no keydown for a shortcut, even when
            // menuAction then ignores the action.
            if (key == "m") return menuAction("map");
            if (key == "i") return menuAction("inventory");
        }
    }
    call(bootContext, isRepeat ? "keyrepeat" : "keydown", {makeString(keyName)}, "boot", "boot", false, true);
}

void GameHost::menuAction(const std::string& action) {
    // A missing lockevents global counts as unlocked; a non-zero one drops the action without a
    // message.
    if (vm.hasGlobal("lockevents") && vm.global("lockevents").number != 0) return;
    if (currentPuppet) return;
    const std::string folded = foldName(action);
    // Away from the score flat, help goes to the "helpbut" prop and needs no open stage. On the
    // score flat it is an ordinary button, found through menuButton below.
    if (folded == "help" && currentFlat != "score") {
        const auto helpButton = props.find("helpbut");
        if (helpButton != props.end())
            call(helpButton->second, "mousedown", {makeInteger(0)}, "helpbut", "helpbut", false, true);
        return;
    }
    const std::string button = menuButton(folded, currentFlat);
    // An action without a button on the current flat is silently ignored, as are the failed
    // lookups that follow.
    if (button.empty() || openStage == nullptr) return;
    const ResourceTemplate* flat = findTemplate(*openStage, currentFlat);
    if (flat == nullptr) return;
    const auto flatContext = flats.find(foldName(flat->name));
    if (flatContext == flats.end()) return;
    if (Context* pressed = buttonContext(*flat, flatContext->second, button))
        call(pressed, "mousedown", {makeInteger(0)}, button, button, false, true);
}

} // namespace vorn
