/*
 * Each reader checks its range against the view before it forms a pointer, so a bad offset throws
 * before any byte is touched. Integers are put together byte by byte, which makes the result
 * independent of the host's byte order and of the alignment of the offset.
 */
#include "game/formats/resource_bytes.hpp"

#include <stdexcept>

namespace vorn {

void throwOutsideResource() { throw std::runtime_error("byte range outside resource"); }

namespace {

// Written as two comparisons so that no offset, however large, can wrap around.
inline void requireRange(ResourceBytes bytes, std::size_t offset, std::size_t width) {
    if (offset > bytes.size || bytes.size - offset < width) throwOutsideResource();
}

} // namespace

ResourceBytes ResourceBytes::slice(std::size_t offset, std::size_t length) const {
    requireRange(*this, offset, length);
    return {data + offset, length};
}

ResourceBytes ResourceBytes::from(std::size_t offset) const {
    // Width 0 lets offset equal size, which gives an empty view at the end instead of an error.
    requireRange(*this, offset, 0);
    return {data + offset, size - offset};
}

std::uint16_t readU16(ResourceBytes bytes, std::size_t offset) {
    requireRange(bytes, offset, 2);
    const std::uint8_t* p = bytes.data + offset;
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t readU32(ResourceBytes bytes, std::size_t offset) {
    requireRange(bytes, offset, 4);
    const std::uint8_t* p = bytes.data + offset;
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::string readPascalString(ResourceBytes bytes, std::size_t offset, std::size_t capacity) {
    if (offset >= bytes.size) throwOutsideResource();
    const std::size_t count = bytes.data[offset];
    if (count > capacity) throw std::runtime_error("Pascal string exceeds field");
    // offset is below size here, so offset + 1 cannot wrap. A count of 0 in the last byte passes
    // and gives an empty string.
    requireRange(bytes, offset + 1, count);
    const char* start = reinterpret_cast<const char*>(bytes.data + offset + 1);
    return std::string(start, count);
}

} // namespace vorn
