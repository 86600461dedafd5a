/*
 * Turns the bytes of a container file into slots that own their payloads. The header and the table
 * size are checked before the positions are walked, and each payload is copied out, so the result
 * does not depend on the buffer it was parsed from.
 */
#include "game/formats/resource_container.hpp"

#include "shared/whole_file.hpp"

#include <stdexcept>

namespace vorn {

ResourceBytes ResourceContainer::record(std::size_t index) const {
    if (index >= slots_.size() || slots_[index].empty)
        throw std::runtime_error("invalid container reference");
    const std::vector<std::uint8_t>& payload = slots_[index].payload;
    return {payload.data(), payload.size()};
}

ResourceContainer parseContainer(ResourceBytes file) {
    const std::size_t size = file.size;
    if (size < containerHeaderSize) throw std::runtime_error("short container header");
    if (readU32(file, 0) != containerVersion)
        throw std::runtime_error("unsupported container file version");
    if (readU32(file, 4) != size) throw std::runtime_error("declared file size mismatch");
    const std::size_t count = readU32(file, 20);
    // Dividing avoids the overflow that 4 * count could have. A file of 1032 bytes has room for
    // (1032 - 1024) / 4 = 2 entries.
    if (count > (size - containerHeaderSize) / 4)
        throw std::runtime_error("position table outside file");

    std::vector<ContainerRecord> slots;
    slots.reserve(count);
    const std::size_t tableEnd = containerHeaderSize + 4 * count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t position = readU32(file, containerHeaderSize + 4 * i);
        ContainerRecord& slot = slots.emplace_back();
        // An empty slot still takes its place in the vector, so later indices keep matching the
        // table.
        if (position <= containerHeaderSize) {
            slot.identifier = static_cast<std::uint32_t>(i);
            continue;
        }
        if (position < tableEnd) throw std::runtime_error("record overlaps table");
        // The first comparison keeps size - position from wrapping. The 8 bytes are identifier and
        // length, so position + 8 is at most size in the length check below.
        if (position > size || size - position < 8) throwOutsideResource();
        const std::size_t length = readU32(file, position + 4);
        if (length > size - (position + 8)) throwOutsideResource();
        slot.identifier = readU32(file, position);
        slot.empty = false;
        const std::uint8_t* payload = file.data + position + 8;
        slot.payload.assign(payload, payload + length);
    }
    return ResourceContainer(std::move(slots));
}

ResourceContainer openContainer(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> file = readWholeFile(path, "cannot open resource");
    return parseContainer({file.data(), file.size()});
}

} // namespace vorn
