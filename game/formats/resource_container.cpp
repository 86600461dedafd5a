/*
 * Builds, copies and parses containers whose slots are views into one byte block owned by the same
 * object. Parsing checks the header, then the position table, then each record in table order, and
 * throws at the first failure, so a container exists only once all its slots have passed. A view
 * holds a raw pointer, so the bytes must be in their final place before slots are made or rebased.
 */
#include "game/formats/resource_container.hpp"

#include "shared/whole_file.hpp"

#include <stdexcept>

namespace vorn {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

} // namespace

ResourceContainer::ResourceContainer(const std::vector<ContainerRecord>& records) {
    std::size_t total = 0;
    for (const ContainerRecord& record : records) total += record.empty ? 0 : record.payload.size();
    // Payload bytes flagged empty are left out of the total here and of the copy below, so the
    // offsets in the slot loop must skip them too.
    bytes_.reserve(total);
    for (const ContainerRecord& record : records)
        if (!record.empty) bytes_.insert(bytes_.end(), record.payload.begin(), record.payload.end());
    slots_.reserve(records.size());
    std::size_t offset = 0;
    for (const ContainerRecord& record : records) {
        if (record.empty) {
            slots_.push_back({record.identifier, true, {}});
            continue;
        }
        // Taking pointers is correct only now: the block is complete, and no later insertion can
        // move it.
        slots_.push_back({record.identifier, false, {bytes_.data() + offset, record.payload.size()}});
        offset += record.payload.size();
    }
}

ResourceContainer::ResourceContainer(const ResourceContainer& other) : bytes_(other.bytes_) { pointInto(other); }

ResourceContainer& ResourceContainer::operator=(const ResourceContainer& other) {
    if (this != &other) {
        // The bytes go first, because pointInto computes the new addresses from this container's
        // own block, which the assignment may reallocate.
        bytes_ = other.bytes_;
        pointInto(other);
    }
    return *this;
}

// The other container's slots, their views moved over to this container's copy of the bytes.
void ResourceContainer::pointInto(const ResourceContainer& other) {
    slots_ = other.slots_;
    // Each view keeps its distance from the start of the block; null views, as empty slots have,
    // stay null.
    for (OpenedSlot& slot : slots_)
        if (slot.payload.data != nullptr)
            slot.payload.data = bytes_.data() + (slot.payload.data - other.bytes_.data());
}

std::vector<ContainerRecord> ResourceContainer::records() const {
    std::vector<ContainerRecord> copies;
    copies.reserve(slots_.size());
    for (const OpenedSlot& slot : slots_)
        copies.push_back({slot.identifier, slot.empty,
                          std::vector<std::uint8_t>(slot.payload.data, slot.payload.data + slot.payload.size)});
    return copies;
}

void ResourceContainer::throwInvalidReference() { fail("invalid container reference"); }

ResourceContainer parseContainer(std::vector<std::uint8_t> fileBytes) {
    const std::uint8_t* const file = fileBytes.data();
    const std::size_t size = fileBytes.size();
    if (size < containerHeaderSize) fail("short container header");
    // From here the header lies inside the file, and after the count check so does the
    // whole position table: their words are read without a check each.
    if (loadU32(file) != containerVersion) fail("unsupported container file version");
    if (loadU32(file + 4) != size) fail("declared file size mismatch");
    const std::size_t count = loadU32(file + 20);
    // Dividing avoids overflow in 4 * count. A 1034-byte file has 10 bytes after the header, so it
    // can hold at most 2 entries.
    if (count > (size - containerHeaderSize) / 4) fail("position table outside file");

    std::vector<OpenedSlot> slots;
    slots.reserve(count);
    const std::size_t tableEnd = containerHeaderSize + 4 * count;
    const std::uint8_t* entry = file + containerHeaderSize;
    for (std::size_t i = 0; i < count; ++i, entry += 4) {
        const std::size_t position = loadU32(entry);
        if (position <= containerHeaderSize) {
            // Empty entries still take a slot, so slot indices match table positions.
            slots.push_back({static_cast<std::uint32_t>(i), true, {}});
            continue;
        }
        // With 3 entries the table ends at 1036: position 1030 fails, 1036 passes.
        if (position < tableEnd) fail("record overlaps table");
        // The record's identifier and length words, then its payload, must lie inside the file.
        if (position > size || size - position < 8) throwOutsideResource();
        const std::size_t length = loadU32(file + position + 4);
        // The check above guarantees position + 8 <= size, so the subtraction cannot wrap. In a
        // 1100-byte file, a record at 1080 can hold up to 12 payload bytes.
        if (length > size - (position + 8)) throwOutsideResource();
        slots.push_back({loadU32(file + position), false, {file + position + 8, length}});
    }
    return ResourceContainer(std::move(fileBytes), std::move(slots));
}

ResourceContainer parseContainer(ResourceBytes file) {
    return parseContainer(std::vector<std::uint8_t>(file.data, file.data + file.size));
}

ResourceContainer openContainer(const std::filesystem::path& path) {
    return parseContainer(readWholeFile(path, "cannot open resource"));
}

} // namespace vorn
