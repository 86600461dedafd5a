#pragma once
// Resource container files: a 1024-byte header, a table of record positions, the records.
//
// Header: u32 version 0x00010000 at 0, u32 declared file size at 4, u32 slot count N at 20.
// Position table at 1024: N u32 file offsets; an entry of 1024 or less marks an empty slot.
// Record at P: u32 identifier, u32 payload length L, then L payload bytes.
//
// The whole file is read once and kept by the container; every slot's payload is a view
// into it, so opening a container copies nothing per record. Failures are
// std::runtime_error with these messages: "cannot open resource", "short container header",
// "unsupported container file version", "declared file size mismatch", "position table
// outside file", "record overlaps table", "byte range outside resource", "invalid container
// reference".

#include "game/formats/resource_bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

namespace vorn {

inline constexpr std::size_t containerHeaderSize = 1024;
inline constexpr std::uint32_t containerVersion = 0x00010000;

// A slot with its own copy of the payload: what a container is made from by hand (tests,
// tools) and what `ResourceContainer::records` copies out.
struct ContainerRecord {
    std::uint32_t identifier = 0; // the record's identifier word, or the slot index when empty
    bool empty = true;
    std::vector<std::uint8_t> payload;
};

// A slot of an opened container; the payload is a view into the container's bytes.
struct OpenedSlot {
    std::uint32_t identifier = 0; // the record's identifier word, or the slot index when empty
    bool empty = true;
    ResourceBytes payload;
};

class ResourceContainer {
public:
    ResourceContainer() = default;
    // The slots' payloads laid end to end in one block the container keeps.
    explicit ResourceContainer(const std::vector<ContainerRecord>& records);

    // Copies point into their own bytes.
    ResourceContainer(const ResourceContainer& other);
    ResourceContainer& operator=(const ResourceContainer& other);
    ResourceContainer(ResourceContainer&&) noexcept = default;
    ResourceContainer& operator=(ResourceContainer&&) noexcept = default;

    std::size_t slotCount() const { return slots_.size(); }
    const std::vector<OpenedSlot>& slots() const { return slots_; }
    // The slots with copies of their payloads.
    std::vector<ContainerRecord> records() const;

    // The payload of a present slot; "invalid container reference" for an empty slot or an
    // index at or past the slot count. A zero-length payload gives an empty view. Inline:
    // opening a context checks every record index it names through here.
    ResourceBytes record(std::size_t index) const {
        if (index >= slots_.size() || slots_[index].empty) throwInvalidReference();
        return slots_[index].payload;
    }

private:
    // Parsing makes the slots, their views already pointing into `bytes`, in the one pass
    // that checks them; moving a vector keeps its block, so the views stay good.
    friend ResourceContainer parseContainer(std::vector<std::uint8_t> file);
    ResourceContainer(std::vector<std::uint8_t> bytes, std::vector<OpenedSlot> slots)
        : bytes_(std::move(bytes)), slots_(std::move(slots)) {}

    [[noreturn]] static void throwInvalidReference();
    void pointInto(const ResourceContainer& other);
    std::vector<std::uint8_t> bytes_;
    std::vector<OpenedSlot> slots_;
};

// Parses a container held in memory (the whole file), copying it once.
ResourceContainer parseContainer(ResourceBytes file);
// The same for a file already read, which the container keeps.
ResourceContainer parseContainer(std::vector<std::uint8_t> file);

// Reads the file (wide paths on Windows) in one read, then parses it.
ResourceContainer openContainer(const std::filesystem::path& path);

} // namespace vorn
