#pragma once
// Bounds-checked views into resource payloads.
//
// Every format reads record payloads only through `ResourceBytes` and the readers below,
// so any access past the end of a record fails the same way: a std::runtime_error
// carrying "byte range outside resource" (or "Pascal string exceeds field" for a string
// whose count byte is larger than its fixed field).

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

// A non-owning (start, length) view of bytes inside a container payload. Valid as long
// as the container that owns the payload. Cheap to copy: pass by value.
struct ResourceBytes {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;

    // The sub-view [offset, offset + length); fails when it does not lie inside this view.
    ResourceBytes slice(std::size_t offset, std::size_t length) const;
    // The rest of the view from offset on; fails when offset > size.
    ResourceBytes from(std::size_t offset) const;
};

[[noreturn]] void throwOutsideResource();

// Unsigned little-endian reads; require offset <= size and size - offset >= width.
std::uint16_t readU16(ResourceBytes bytes, std::size_t offset);
std::uint32_t readU32(ResourceBytes bytes, std::size_t offset);

// The same reads sign-extended, for fields the formats call signed.
inline std::int32_t readS16(ResourceBytes bytes, std::size_t offset) {
    return static_cast<std::int16_t>(readU16(bytes, offset));
}
inline std::int32_t readS32(ResourceBytes bytes, std::size_t offset) {
    return static_cast<std::int32_t>(readU32(bytes, offset));
}

// The count byte at offset, then that many bytes, unchanged. Checks in this order:
// offset inside the view, count <= capacity, the characters inside the view.
std::string readPascalString(ResourceBytes bytes, std::size_t offset, std::size_t capacity);

} // namespace vorn
