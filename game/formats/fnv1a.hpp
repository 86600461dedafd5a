#pragma once
// 64-bit FNV-1a: the fingerprint used to recognise script records and to print payload
// digests in vorn_tool.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

inline constexpr std::uint64_t fnv1aOffsetBasis = 0xcbf29ce484222325ull;
inline constexpr std::uint64_t fnv1aPrime = 0x100000001b3ull;

inline std::uint64_t fnv1a64(const std::uint8_t* data, std::size_t size,
                             std::uint64_t hash = fnv1aOffsetBasis) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= fnv1aPrime;
    }
    return hash;
}

// Sixteen lower-case hex digits.
inline std::string hex64(std::uint64_t value) {
    static const char digits[] = "0123456789abcdef";
    std::string text(16, '0');
    for (int i = 15; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = digits[value & 15];
    return text;
}

} // namespace vorn
