/*
 * Ranks a request against the priorities of both slots and picks the slot to replace, or none.
 */
#include "game/audio/sound_slot_choice.hpp"

#include <algorithm>

namespace vorn {

std::optional<int> chooseSoundSlot(std::uint32_t slot0, std::uint32_t slot1, std::uint32_t priority, bool force) {
    const int lowerSlot = slot0 >= slot1 ? 1 : 0;
    const std::uint32_t lower = std::min(slot0, slot1);
    const std::uint32_t higher = std::max(slot0, slot1);
    if (!force) {
        // With slots at 5 and 9, a request of 7 replaces the 5, while 5 and 9 are ignored.
        if (priority <= lower || priority == higher) return std::nullopt;
        return lowerSlot;
    }
    if (priority < lower) return std::nullopt;
    if (priority == higher) return slot0 < slot1 ? 1 : 0;
    return lowerSlot;
}

} // namespace vorn
