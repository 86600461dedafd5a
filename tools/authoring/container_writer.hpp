#pragma once
// Writes resource container files for tests, conformance work and the sample game.
//
// By default records follow the position table in slot order. A slot may name its own
// `position` to lay records out anywhere (shared records, gaps, hostile layouts); the
// writer then places the record there and pads the gap with zeros.

#include <cstdint>
#include <optional>
#include <vector>

namespace vorn::authoring {

struct ContainerSlot {
    std::uint32_t identifier = 0;
    bool empty = false;
    std::vector<std::uint8_t> payload;
    // File offset of the record; for an empty slot the table value written (0 when unset).
    std::optional<std::uint32_t> position;
};

std::vector<std::uint8_t> writeContainer(const std::vector<ContainerSlot>& slots);

// A container whose slot i holds payloads[i] with identifier i + 1: the common case.
std::vector<std::uint8_t> writeContainer(const std::vector<std::vector<std::uint8_t>>& payloads);

} // namespace vorn::authoring
