/*
 * Assembles a container in one byte vector. The header and position table are reserved first, each
 * non-empty slot then adds its record and has its table entry patched, and the total length goes
 * in last, once the vector has stopped growing.
 */
#include "tools/authoring/container_writer.hpp"

#include "game/formats/resource_container.hpp"
#include "tools/authoring/byte_writer.hpp"

#include <algorithm>

namespace vorn::authoring {

std::vector<std::uint8_t> writeContainer(const std::vector<ContainerSlot>& slots) {
    const std::size_t tableEnd = containerHeaderSize + 4 * slots.size();
    std::vector<std::uint8_t> file(tableEnd, 0);
    patchU32(file, 0, containerVersion);
    patchU32(file, 20, static_cast<std::uint32_t>(slots.size()));

    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ContainerSlot& slot = slots[i];
        std::uint32_t position = slot.position.value_or(0);
        if (!slot.empty) {
            // The current end of the file counts any record placed further out, so this one lands
            // behind it.
            if (!slot.position) position = static_cast<std::uint32_t>(file.size());
            std::vector<std::uint8_t> record;
            putU32(record, slot.identifier);
            putU32(record, static_cast<std::uint32_t>(slot.payload.size()));
            record.insert(record.end(), slot.payload.begin(), slot.payload.end());
            // Growth only: a position inside existing bytes overwrites them. A 5-byte payload
            // needs 13 bytes, 8 of them for identifier and length.
            if (file.size() < position + record.size()) file.resize(position + record.size(), 0);
            std::copy(record.begin(), record.end(), file.begin() + position);
        }
        patchU32(file, containerHeaderSize + 4 * i, position);
    }
    patchU32(file, 4, static_cast<std::uint32_t>(file.size()));
    return file;
}

std::vector<std::uint8_t> writeContainer(const std::vector<std::vector<std::uint8_t>>& payloads) {
    std::vector<ContainerSlot> slots;
    slots.reserve(payloads.size());
    for (std::size_t i = 0; i < payloads.size(); ++i)
        slots.push_back({static_cast<std::uint32_t>(i + 1), false, payloads[i], std::nullopt});
    return writeContainer(slots);
}

} // namespace vorn::authoring
