#include "game/formats/resource_container.hpp"

#include "shared/whole_file.hpp"

#include <stdexcept>

namespace vorn {

ResourceContainer::ResourceContainer(const std::vector<ContainerRecord>& records) {
    std::size_t total = 0;
    for (const ContainerRecord& record : records) total += record.empty ? 0 : record.payload.size();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(total);
    std::vector<SlotRange> ranges;
    ranges.reserve(records.size());
    for (const ContainerRecord& record : records) {
        ranges.push_back({record.identifier, record.empty, bytes.size(), record.empty ? 0 : record.payload.size()});
        if (!record.empty) bytes.insert(bytes.end(), record.payload.begin(), record.payload.end());
    }
    *this = ResourceContainer(std::move(bytes), ranges);
}

ResourceContainer::ResourceContainer(std::vector<std::uint8_t> bytes, const std::vector<SlotRange>& ranges)
    : bytes_(std::move(bytes)) {
    slots_.reserve(ranges.size());
    for (const SlotRange& range : ranges)
        slots_.push_back({range.identifier, range.empty,
                          range.empty ? ResourceBytes{} : ResourceBytes{bytes_.data() + range.offset, range.length}});
}

ResourceContainer::ResourceContainer(const ResourceContainer& other) : bytes_(other.bytes_) { pointInto(other); }

ResourceContainer& ResourceContainer::operator=(const ResourceContainer& other) {
    if (this != &other) {
        bytes_ = other.bytes_;
        pointInto(other);
    }
    return *this;
}

// The other container's slots, their views moved over to this container's copy of the bytes.
void ResourceContainer::pointInto(const ResourceContainer& other) {
    slots_ = other.slots_;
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

ResourceBytes ResourceContainer::record(std::size_t index) const {
    if (index >= slots_.size() || slots_[index].empty)
        throw std::runtime_error("invalid container reference");
    return slots_[index].payload;
}

ResourceContainer parseContainer(std::vector<std::uint8_t> fileBytes) {
    const ResourceBytes file{fileBytes.data(), fileBytes.size()};
    const std::size_t size = file.size;
    if (size < containerHeaderSize) throw std::runtime_error("short container header");
    if (readU32(file, 0) != containerVersion)
        throw std::runtime_error("unsupported container file version");
    if (readU32(file, 4) != size) throw std::runtime_error("declared file size mismatch");
    const std::size_t count = readU32(file, 20);
    if (count > (size - containerHeaderSize) / 4)
        throw std::runtime_error("position table outside file");

    std::vector<ResourceContainer::SlotRange> ranges;
    ranges.reserve(count);
    const std::size_t tableEnd = containerHeaderSize + 4 * count;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t position = readU32(file, containerHeaderSize + 4 * i);
        ResourceContainer::SlotRange& slot = ranges.emplace_back();
        if (position <= containerHeaderSize) {
            slot.identifier = static_cast<std::uint32_t>(i);
            continue;
        }
        if (position < tableEnd) throw std::runtime_error("record overlaps table");
        if (position > size || size - position < 8) throwOutsideResource();
        const std::size_t length = readU32(file, position + 4);
        if (length > size - (position + 8)) throwOutsideResource();
        slot.identifier = readU32(file, position);
        slot.empty = false;
        slot.offset = position + 8;
        slot.length = length;
    }
    return ResourceContainer(std::move(fileBytes), ranges);
}

ResourceContainer parseContainer(ResourceBytes file) {
    return parseContainer(std::vector<std::uint8_t>(file.data, file.data + file.size));
}

ResourceContainer openContainer(const std::filesystem::path& path) {
    return parseContainer(readWholeFile(path, "cannot open resource"));
}

} // namespace vorn
