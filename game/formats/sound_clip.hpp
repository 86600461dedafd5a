#pragma once
// Sound records: a 48-byte header and compressed mono samples.
//
//   0  u32 version 0x00010000       26 u16 codec (1: run and delta coded 8-bit,
//   28 u32 rate, 4000..192000                    2: delta coded 16-bit)
//   36 u32 length: decoded bytes at the stored width (samples for codec 1, twice the
//          samples for codec 2), 1..0x4000000
//   44 u32 data offset, at least 48 and below the record size
//
// Failures are std::runtime_error with exactly one of: "byte range outside resource",
// "unsupported sound version", "invalid audio header", "unsupported sound codec",
// "odd 16-bit audio length".

#include "game/formats/resource_bytes.hpp"

#include <cstdint>
#include <vector>

namespace vorn {

struct SoundClip {
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples; // never empty after a successful decode
};

inline constexpr std::uint32_t soundVersion = 0x00010000;
inline constexpr std::uint32_t soundMinimumRate = 4000;
inline constexpr std::uint32_t soundMaximumRate = 192000;
inline constexpr std::uint32_t soundMaximumLength = 0x4000000;
inline constexpr std::uint32_t soundHeaderSize = 48;

// Pure function of the bytes; allocates the sample array once, at its final size.
SoundClip decodeSound(ResourceBytes bytes);

} // namespace vorn
