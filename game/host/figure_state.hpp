#pragma once
// The state of one actor or prop (together: figures) while its cast or shop is open.
// Navigation moves it, composition draws it, balls hit it, checkpoints store it.

#include "game/script/name_table.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vorn {

// The cast or shop a figure came from and the template it was made from. Checkpoints store
// it as one text, "entity:template"; the two parts are kept apart so that opening a figure
// copies two short names instead of building a joined one.
struct FigureOwner {
    std::string entity;       // the canonical name the entity is filed under
    std::string templateName; // as the figure was named from it
    // A stored text without a colon names no template; it is kept as it was read.
    bool hasTemplate = true;

    std::string text() const { return hasTemplate ? entity + ":" + templateName : entity; }

    // The parts of a stored text, split at its first colon.
    static FigureOwner fromText(std::string_view text) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos) return {std::string(text), {}, false};
        return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1)), true};
    }

    bool operator==(const FigureOwner&) const = default;
};

struct FigureState {
    FigureState() = default;
    // The record of a figure opened from the entity filed under `entityName`: its name and
    // owner, and every other field at its initial value. Made in place, as a cast opens
    // many at once.
    FigureState(const std::string& entityName, const std::string& figureName)
        : name(figureName), owner{entityName, figureName, true} {}

    std::string name;              // the figure's lower-case name, the key of its record
    FigureOwner owner;
    std::string label = "none";
    std::string setName = "none";  // the set the figure stands in
    std::string location = "custom"; // "custom", "walktostar", "resume" or a star name
    std::string pose;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int32_t facing = 0;       // 256ths of a turn
    std::int32_t scale = 1000;     // thousandths
    std::int32_t walkSpeed = 1;
    std::int32_t turnSpeed = 1;
    std::int32_t extra = 0;
    std::int32_t depthBias = 0;
    std::int32_t hitbox1 = 0;      // vertical half-extent for ball hits
    std::int32_t hitbox2 = 0;      // horizontal half-extent for ball hits
    std::int32_t animStep = 0;
    std::int32_t distance = 0;
    bool visible = false;
    bool positioned = true;
    bool awaitingPlacement = false;
};

// The records of the open actors or props by lower-case name. Hashed: scripts ask for a
// figure by name all the time, and opening a cast files all of its figures at once. A
// record stays where it is while others come and go. The table is walked in no particular
// order; where the order counts (checkpoints store the records, composition draws them),
// it is the name order of `inNameOrder` (figure_order.hpp).
using FigureTable = NameTable<FigureState>;

} // namespace vorn
