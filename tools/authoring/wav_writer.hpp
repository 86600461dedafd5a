#pragma once
// 16-bit mono PCM WAV files, for listening to decoded sounds and themes.

#include <cstdint>
#include <vector>

namespace vorn::authoring {

std::vector<std::uint8_t> writeWav(const std::vector<std::int16_t>& samples, std::uint32_t rate);

} // namespace vorn::authoring
