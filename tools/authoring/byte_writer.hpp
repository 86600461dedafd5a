#pragma once
// Little-endian byte output shared by the format writers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::authoring {

inline void putU8(std::vector<std::uint8_t>& out, unsigned value) {
    out.push_back(static_cast<std::uint8_t>(value));
}

inline void putU16(std::vector<std::uint8_t>& out, unsigned value) {
    putU8(out, value & 0xFF);
    putU8(out, (value >> 8) & 0xFF);
}

// A signed field: its low 16 bits, two's complement.
inline void putS16(std::vector<std::uint8_t>& out, std::int32_t value) {
    putU16(out, static_cast<unsigned>(value) & 0xFFFF);
}

inline void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putU16(out, value & 0xFFFF);
    putU16(out, value >> 16);
}

inline void patchU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A count byte and the text, padded with zeros to a field of capacity + 1 bytes.
inline void putPascalString(std::vector<std::uint8_t>& out, const std::string& text,
                            std::size_t capacity) {
    putU8(out, static_cast<unsigned>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    for (std::size_t i = text.size(); i < capacity; ++i) putU8(out, 0);
}

} // namespace vorn::authoring
