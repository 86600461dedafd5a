#pragma once
// Resource container files: a 1024-byte header, a table of record positions, the records.
//
// Header: u32 version 0x00010000 at 0, u32 declared file size at 4, u32 slot count N at 20.
// Position table at 1024: N u32 file offsets; an entry of 1024 or less marks an empty slot.
// Record at P: u32 identifier, u32 payload length L, then L payload bytes.
//
// The whole file is read once and parsed from memory; every payload is copied once into
// its slot and the file is closed. Failures are std::runtime_error with these messages:
// "cannot open resource", "short container header", "unsupported container file version",
// "declared file size mismatch", "position table outside file", "record overlaps table",
// "byte range outside resource", "invalid container reference".

#include "game/formats/resource_bytes.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vorn {

inline constexpr std::size_t containerHeaderSize = 1024;
inline constexpr std::uint32_t containerVersion = 0x00010000;

struct ContainerRecord {
    std::uint32_t identifier = 0; // the record's identifier word, or the slot index when empty
    bool empty = true;
    std::vector<std::uint8_t> payload;
};

class ResourceContainer {
public:
    ResourceContainer() = default;
    explicit ResourceContainer(std::vector<ContainerRecord> slots) : slots_(std::move(slots)) {}

    std::size_t slotCount() const { return slots_.size(); }
    const std::vector<ContainerRecord>& slots() const { return slots_; }

    // The payload of a present slot; "invalid container reference" for an empty slot or an
    // index at or past the slot count. A zero-length payload gives an empty view.
    ResourceBytes record(std::size_t index) const;

private:
    std::vector<ContainerRecord> slots_;
};

// Parses a container held in memory (the whole file).
ResourceContainer parseContainer(ResourceBytes file);

// Reads the file (wide paths on Windows) in one read, then parses it.
ResourceContainer openContainer(const std::filesystem::path& path);

} // namespace vorn
