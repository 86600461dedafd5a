// The conversations' generator: exact seeding and draws, and pauses that cannot wrap.

#include "game/dialogue/dialogue_random.hpp"

#include <gtest/gtest.h>

#include <cstdint>

namespace vorn {
namespace {

// Pins the generator's seeding, draws and idle delays to exact numbers, so a change in its
// arithmetic fails here. Seeded cases check the real sequence, while the limit cases plant one
// chosen value through yielding() and check how draw() and idleDelay() scale it.
TEST(DialogueRandom, SeedsAndDrawsExactly) {
    DialogueRandom random(12345);
    EXPECT_EQ(random.words[0], 12345);
    // These words fit 31 × the previous word + 1: 31 × 12345 + 1 = 382696.
    EXPECT_EQ(random.words[1], 382696);
    EXPECT_EQ(random.words[2], 11863577);
    EXPECT_EQ(random.index, 0u);
    for (const std::int32_t expected : {30450, 1882, 1011, 6779}) EXPECT_EQ(random.next(), expected);
    EXPECT_EQ(random.index, 4u);
    // 6 × 21748 / 32767 + 1 and 6 × 27036 / 32767 + 1.
    EXPECT_EQ(random.draw(6), 4);
    EXPECT_EQ(random.draw(6), 5);
}

TEST(DialogueRandom, SumsWrapAtThirtyTwoBits) {
    DialogueRandom random(0xFFFFFFFFu);
    EXPECT_EQ(random.words[0], -1);
    // 31 × -1 + 1 is -30, which reads 2147483618 once the sign bit is cleared.
    EXPECT_EQ(random.words[1], 2147483618);
    for (const std::int32_t expected : {9342, 4064, 4287, 11201}) EXPECT_EQ(random.next(), expected);
}

// A generator whose next value is `v`.
DialogueRandom yielding(std::int32_t v) {
    DialogueRandom random;
    // With the other words zero, the sum is `v` alone.
    random.words.fill(0);
    random.index = 0;
    random.words[24] = v; // next(): index 1 sums words 24 and 0
    return random;
}

TEST(DialogueRandom, ValuesStopBelow32767) {
    DialogueRandom random = yielding(0x7FFF);
    EXPECT_EQ(random.next(), 32766);
    // next() moves the index on, so `v` needs a fresh generator.
    random = yielding(32766);
    EXPECT_EQ(random.draw(INT32_MAX), 2147418109); // wide product, no wrap
    random = yielding(32766);
    // Division truncates toward zero before the 1 is added: -2147418109 + 1.
    EXPECT_EQ(random.draw(INT32_MIN), -2147418108);
}

TEST(DialogueRandom, IdleDelaysKeepTheirSign) {
    struct Case {
        std::int32_t first, second, v;
        // 64 bits, since the last row's span is UINT32_MAX.
        std::int64_t delay;
    };
    const Case cases[] = {
        {10, 100, 0, 11},
        {10, 100, 32766, 10 + 90 * 32766 / 32767 + 1},
        {100, 10, 32766, 12},             // downwards: 100 − 89 + 1
        {0, -30, 32766, -29 + 1},         // below zero
        {INT32_MIN, INT32_MAX, 32766, INT32_MIN + (std::int64_t{UINT32_MAX} * 32766 / 32767) + 1},
    };
    for (const Case& c : cases) {
        DialogueRandom random = yielding(c.v);
        EXPECT_EQ(random.idleDelay(c.first, c.second), c.delay) << c.first << ".." << c.second;
    }
}

} // namespace
} // namespace vorn
