#pragma once
// Writes sound records from 16-bit samples, in either codec, and raw records for error tests.

#include <cstdint>
#include <vector>

namespace vorn::authoring {

// The header fields as stored; anything may be written, valid or not.
struct SoundHeader {
    std::uint32_t version = 0x00010000;
    std::uint16_t codec = 1;
    std::uint32_t rate = 22050;
    std::uint32_t length = 0;
    std::uint32_t dataOffset = 48;
};

// A 48-byte header followed by the data at `dataOffset` (zero-padded up to it when larger).
std::vector<std::uint8_t> writeSoundRecord(const SoundHeader& header, const std::vector<std::uint8_t>& data);

// Codec 1 stores 128 levels (steps of 256 around silence): each sample is rounded to the
// nearest level, then coded with repeat runs, two-sample delta bytes and plain levels.
// Decoding gives back exactly `quantizeToLevels(samples)`.
std::vector<std::uint8_t> encodeRunDelta8(const std::vector<std::int16_t>& samples);
std::vector<std::int16_t> quantizeToLevels(const std::vector<std::int16_t>& samples);

// Codec 2 stores one byte per sample: a step of 32 or an absolute level in steps of 512,
// whichever lands nearer. `decoded` receives what the decoder will produce.
std::vector<std::uint8_t> encodeDelta16(const std::vector<std::int16_t>& samples,
                                        std::vector<std::int16_t>* decoded = nullptr);

// A complete, valid record of the samples at the rate in the codec (1 or 2).
std::vector<std::uint8_t> writeSound(const std::vector<std::int16_t>& samples, std::uint32_t rate, int codec);

} // namespace vorn::authoring
