#include "game/dialogue/dialogue_random.hpp"

namespace vorn {

DialogueRandom::DialogueRandom(std::uint32_t seed) {
    std::uint32_t word = seed;
    for (std::size_t i = 0; i < wordCount; ++i) {
        words[i] = static_cast<std::int32_t>(word);
        word = (word * 31u + 1u) & 0x7FFFFFFFu;
    }
}

std::int32_t DialogueRandom::next() {
    index = (index + 1) % wordCount;
    const std::uint32_t sum = static_cast<std::uint32_t>(words[(index + 23) % wordCount]) +
                              static_cast<std::uint32_t>(words[(index + 54) % wordCount]);
    words[index] = static_cast<std::int32_t>(sum & 0x7FFFFFFFu);
    const std::int32_t value = static_cast<std::int32_t>(sum & 0x7FFFu);
    return value > 32766 ? 32766 : value;
}

std::int32_t DialogueRandom::draw(std::int32_t n) {
    // Wide, since n × v passes 32 bits; v stays below 32767, so the result stays within n + 1
    // of zero and fits back into 32 bits for every n.
    const std::int64_t scaled = static_cast<std::int64_t>(n) * next() / 32767;
    return static_cast<std::int32_t>(scaled + 1);
}

std::int64_t DialogueRandom::idleDelay(std::int32_t first, std::int32_t second) {
    const std::int64_t span = static_cast<std::int64_t>(second) - first;
    return first + span * next() / 32767 + 1;
}

} // namespace vorn
