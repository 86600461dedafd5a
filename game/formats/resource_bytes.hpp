#pragma once
// Bounds-checked views into resource payloads.
//
// Every format reads record payloads only through `ResourceBytes` and the readers below,
// so any access past the end of a record fails the same way: a std::runtime_error
// carrying "byte range outside resource" (or "Pascal string exceeds field" for a string
// whose count byte is larger than its fixed field).
//
// The readers are inline: opening a context reads thousands of fields, and a call for each
// cost more than the read. Their checks stay inline too, and only the throws are out of
// line, so a reader compiles to a compare, a branch that is never taken and a load.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn {

[[noreturn]] void throwOutsideResource();
[[noreturn]] void throwStringExceedsField();

// Written as two comparisons so that no offset, however large, can wrap around.
inline void requireResourceRange(std::size_t size, std::size_t offset, std::size_t width) {
    if (offset > size || size - offset < width) throwOutsideResource();
}

// A non-owning (start, length) view of bytes inside a container payload. Valid as long
// as the container that owns the payload. Cheap to copy: pass by value.
struct ResourceBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    // The sub-view [offset, offset + length); fails when it does not lie inside this view.
    ResourceBytes slice(std::size_t offset, std::size_t length) const {
        requireResourceRange(size, offset, length);
        return {data + offset, length};
    }
    // The rest of the view from offset on; fails when offset > size.
    ResourceBytes from(std::size_t offset) const {
        requireResourceRange(size, offset, 0);
        return {data + offset, size - offset};
    }
};

// Little-endian words at a place already known to lie inside the bytes; the checked
// readers below and parsers that have checked a whole table at once use them.
inline std::uint16_t loadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t loadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Unsigned little-endian reads; require offset <= size and size - offset >= width.
inline std::uint16_t readU16(ResourceBytes bytes, std::size_t offset) {
    requireResourceRange(bytes.size, offset, 2);
    return loadU16(bytes.data + offset);
}
inline std::uint32_t readU32(ResourceBytes bytes, std::size_t offset) {
    requireResourceRange(bytes.size, offset, 4);
    return loadU32(bytes.data + offset);
}

// The same reads sign-extended, for fields the formats call signed.
inline std::int32_t readS16(ResourceBytes bytes, std::size_t offset) {
    return static_cast<std::int16_t>(readU16(bytes, offset));
}
inline std::int32_t readS32(ResourceBytes bytes, std::size_t offset) {
    return static_cast<std::int32_t>(readU32(bytes, offset));
}

// The length of a string field's copy, with its bound hidden from the compiler. A count byte
// bounds the copy, and GCC expands a copy of bounded length as a `rep movs`, whose start-up
// alone costs more than copying a name; unbounded, the copy goes to the library's memcpy,
// which moves a short name in two loads.
inline std::size_t copyLength(std::string_view text) {
    std::size_t length = text.size();
#if defined(__GNUC__)
    asm("" : "+r"(length));
#endif
    return length;
}

// The count byte at offset, then that many bytes, unchanged. Checks in this order:
// offset inside the view, count <= capacity, the characters inside the view. The view
// lives as long as the bytes.
inline std::string_view readPascalView(ResourceBytes bytes, std::size_t offset, std::size_t capacity) {
    if (offset >= bytes.size) throwOutsideResource();
    const std::size_t count = bytes.data[offset];
    if (count > capacity) throwStringExceedsField();
    requireResourceRange(bytes.size, offset + 1, count);
    return {reinterpret_cast<const char*>(bytes.data + offset + 1), count};
}

// The same, copied into a string of its own.
inline std::string readPascalString(ResourceBytes bytes, std::size_t offset, std::size_t capacity) {
    const std::string_view text = readPascalView(bytes, offset, capacity);
    return std::string(text.data(), copyLength(text));
}

// The same, assigned to a string that already exists: a field of a record parsed in place.
inline void assignPascalString(std::string& to, ResourceBytes bytes, std::size_t offset, std::size_t capacity) {
    const std::string_view text = readPascalView(bytes, offset, capacity);
    to.assign(text.data(), copyLength(text));
}

} // namespace vorn
