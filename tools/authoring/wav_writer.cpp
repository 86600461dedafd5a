/*
 * Writes samples behind a 44-byte RIFF header whose sizes are worked out before the first byte.
 */
#include "tools/authoring/wav_writer.hpp"

#include "tools/authoring/byte_writer.hpp"

#include <stdexcept>
#include <string>

namespace vorn::authoring {

std::vector<std::uint8_t> writeWav(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
    const std::uint64_t dataBytes = 2 * static_cast<std::uint64_t>(samples.size());
    // The RIFF size is a 32-bit field that counts 36 header bytes plus the data, so this limit
    // keeps the sum from wrapping.
    if (dataBytes > 0xFFFFFFFFull - 36) throw std::invalid_argument("sound too long for a WAV file");
    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    auto tag = [&](const char* text) { out.insert(out.end(), text, text + 4); };
    tag("RIFF");
    putU32(out, static_cast<std::uint32_t>(36 + dataBytes));
    tag("WAVE");
    tag("fmt ");
    putU32(out, 16);
    putU16(out, 1); // PCM
    putU16(out, 1); // mono
    putU32(out, rate);
    // Bytes per second, at two per sample: a rate of 22050 gives 44100.
    putU32(out, rate * 2);
    putU16(out, 2);
    putU16(out, 16);
    tag("data");
    putU32(out, static_cast<std::uint32_t>(dataBytes));
    for (std::int16_t sample : samples) putU16(out, static_cast<std::uint16_t>(sample));
    return out;
}

} // namespace vorn::authoring
