#include "game/formats/sound_clip.hpp"

#include <array>
#include <stdexcept>

namespace vorn {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// S(L): level 64 is silence; (L - 64) mod 256 as a signed byte, times 256.
constexpr std::array<std::int16_t, 256> levelSamples = [] {
    std::array<std::int16_t, 256> table{};
    for (int level = 0; level < 256; ++level) {
        const int offset = (level - 64) & 0xFF;
        table[static_cast<std::size_t>(level)] = static_cast<std::int16_t>((offset >= 128 ? offset - 256 : offset) * 256);
    }
    return table;
}();

// Codec 2: the low seven bits are a signed step; with bit 7 set they are an absolute level
// in units of 512, otherwise a change in units of 32.
constexpr std::array<std::uint16_t, 256> delta16Keep = [] {
    std::array<std::uint16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) table[static_cast<std::size_t>(byte)] = byte & 0x80 ? 0 : 0xFFFF;
    return table;
}();

constexpr std::array<std::uint16_t, 256> delta16Add = [] {
    std::array<std::uint16_t, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        const int step = (byte & 0x40) ? (byte & 0x7F) - 128 : (byte & 0x3F);
        table[static_cast<std::size_t>(byte)] = static_cast<std::uint16_t>(step * (byte & 0x80 ? 512 : 32));
    }
    return table;
}();

inline int signedNibble(unsigned nibble) { return nibble >= 8 ? static_cast<int>(nibble) - 16 : static_cast<int>(nibble); }

std::vector<std::int16_t> decodeDelta16(ResourceBytes data, std::uint32_t length) {
    if (length % 2 != 0) fail("odd 16-bit audio length");
    const std::size_t count = length / 2;
    if (count > data.size) throwOutsideResource();
    std::vector<std::int16_t> samples(count);
    std::uint16_t value = 0;
    // Branch-free: absolute bytes drop the running value through the mask.
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = data.data[i];
        value = static_cast<std::uint16_t>((value & delta16Keep[byte]) + delta16Add[byte]);
        samples[i] = static_cast<std::int16_t>(value);
    }
    return samples;
}

std::vector<std::int16_t> decodeRunDelta8(ResourceBytes data, std::uint32_t length) {
    // No byte after the first yields more than 64 samples, so data too short for the length
    // would run out anyway: fail before allocating for a length the data cannot fill.
    if ((static_cast<std::uint64_t>(data.size) - 1) * 64 < length - 1) throwOutsideResource();
    std::vector<std::int16_t> samples(length);
    std::int16_t* out = samples.data();
    std::int16_t* const end = out + length;
    const std::uint8_t* in = data.data;
    const std::uint8_t* const inEnd = data.data + data.size;

    unsigned level = *in++; // the data offset lies inside the record, so this byte exists
    *out++ = levelSamples[level];
    while (out < end) {
        if (in == inEnd) throwOutsideResource();
        const unsigned control = *in++;
        if (control < 0x80) {
            level = control;
            *out++ = levelSamples[level];
            continue;
        }
        const std::size_t run = (control & 0x3F) + 1;
        if (control & 0x40) {
            const std::size_t room = static_cast<std::size_t>(end - out);
            const std::size_t count = run < room ? run : room;
            std::fill(out, out + count, levelSamples[level]);
            out += count;
            continue;
        }
        // Every byte of a delta run is read, even past the last sample kept.
        if (static_cast<std::size_t>(inEnd - in) < run) throwOutsideResource();
        for (std::size_t k = 0; k < run; ++k) {
            const unsigned byte = in[k];
            const int high = signedNibble(byte >> 4);
            const int low = signedNibble(byte & 0x0F);
            if (out < end) *out++ = levelSamples[(level + static_cast<unsigned>(high)) & 0xFF];
            level = (level + static_cast<unsigned>(high + low)) & 0xFF;
            if (out < end) *out++ = levelSamples[level];
        }
        in += run;
    }
    return samples;
}

} // namespace

SoundClip decodeSound(ResourceBytes bytes) {
    if (bytes.size < 4) throwOutsideResource();
    if (readU32(bytes, 0) != soundVersion) fail("unsupported sound version");
    const std::uint16_t codec = readU16(bytes, 26);
    const std::uint32_t rate = readU32(bytes, 28);
    const std::uint32_t length = readU32(bytes, 36);
    const std::uint32_t dataOffset = readU32(bytes, 44);
    if (rate < soundMinimumRate || rate > soundMaximumRate || length < 1 || length > soundMaximumLength ||
        dataOffset < soundHeaderSize || dataOffset >= bytes.size)
        fail("invalid audio header");
    if (codec != 1 && codec != 2) fail("unsupported sound codec");

    const ResourceBytes data = bytes.from(dataOffset);
    SoundClip clip;
    clip.rate = rate;
    clip.samples = codec == 2 ? decodeDelta16(data, length) : decodeRunDelta8(data, length);
    return clip;
}

} // namespace vorn
