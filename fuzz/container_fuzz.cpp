// Resource containers from arbitrary bytes: only the named errors may come out, and every
// record of a container that opens must be readable in full.

#include "game/formats/resource_container.hpp"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    try {
        const vorn::ResourceContainer container = vorn::parseContainer({data, size});
        for (std::size_t i = 0; i < container.slotCount(); ++i) {
            if (container.slots()[i].empty) continue;
            const vorn::ResourceBytes record = container.record(i);
            volatile std::uint8_t sink = 0;
            for (std::size_t k = 0; k < record.size; ++k) sink = static_cast<std::uint8_t>(sink ^ record.data[k]);
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
