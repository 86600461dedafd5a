#include "game/audio/sound_slot_choice.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(SoundSlotChoice, PriorityForceAndSameSoundRules) {
    constexpr int ignored = -1;
    struct Case {
        std::uint32_t slot0, slot1, priority;
        bool force;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 5, false, 1},       // both idle: slot 1
        {0, 5, 7, false, 0},       // a second sound meanwhile: slot 0
        {0, 5, 3, false, 0},       // an idle slot beats nothing: any sound plays
        {0, 5, 5, false, ignored}, // the same sound again
        {0, 5, 5, true, 1},        // ... forced: restarts where it plays
        {3, 5, 2, false, ignored}, // below both
        {3, 5, 2, true, ignored},
        {3, 5, 3, false, ignored}, // equal to the lower one: that same sound
        {3, 5, 3, true, 0},        // ... forced: restarts in its slot
        {3, 5, 4, false, 0},       // between: the lower one makes way
        {5, 3, 4, false, 1},
        {5, 3, 9, false, 1},       // above both: still the lower one
        {5, 3, 5, true, 0},        // forced restart of the higher one, in slot 0
        {5, 3, 5, false, ignored},
        {0, 0, 0, false, ignored}, // priority 0 never beats an idle slot
    };
    for (const Case& c : cases) {
        const std::optional<int> slot = chooseSoundSlot(c.slot0, c.slot1, c.priority, c.force);
        EXPECT_EQ(slot.value_or(ignored), c.expected)
            << c.slot0 << " " << c.slot1 << " p=" << c.priority << " force=" << c.force;
    }
    EXPECT_EQ(currentSoundSlotOf(0, 0), 1);
    EXPECT_EQ(currentSoundSlotOf(4, 4), 1);
    EXPECT_EQ(currentSoundSlotOf(5, 4), 0);
}

} // namespace
} // namespace vorn
