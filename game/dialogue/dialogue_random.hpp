#pragma once
// The conversations' random generator: a lagged additive generator over 55 words whose
// whole state is saved in checkpoints, so a restored game draws the same numbers again.
//
//   DialogueRandom random(seed);
//   random.draw(6);                  // 1..6
//   random.idleDelay(first, second); // ticks until an idle animation plays

#include <array>
#include <cstdint>

namespace vorn {

class DialogueRandom {
public:
    static constexpr std::size_t wordCount = 55;

    explicit DialogueRandom(std::uint32_t seed = 0);

    // One step of the generator: 0..32766.
    std::int32_t next();
    // n × v / 32767 + 1 for the next value v: 1..n for a positive n.
    std::int32_t draw(std::int32_t n);
    // first + (second − first) × v / 32767 + 1, computed wide so that a range written
    // downwards (second < first) or at the ends of the 32-bit range cannot wrap.
    std::int64_t idleDelay(std::int32_t first, std::int32_t second);

    std::array<std::int32_t, wordCount> words{};
    std::uint32_t index = 0; // below wordCount
};

} // namespace vorn
