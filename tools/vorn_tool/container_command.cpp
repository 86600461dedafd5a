// vorn_tool container FILE: the slot list of a resource container with payload digests.

#include "game/formats/fnv1a.hpp"
#include "game/formats/resource_container.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

int runContainer(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 1, 1, "vorn_tool container FILE");
    // Opened before anything is printed, so a container that fails to open leaves no partial
    // listing.
    const ResourceContainer container = openContainer(toolPath(args[0]));
    out << "container slots=" << container.slotCount() << '\n';
    std::size_t index = 0;
    for (const OpenedSlot& slot : container.slots()) {
        // The index advances for empty slots too, so it stays the slot's position: with the second
        // of three empty, the lines read 0, 1 (empty), 2.
        out << "slot " << index++ << " id=" << slot.identifier;
        if (slot.empty)
            out << " empty\n";
        else
            out << " bytes=" << slot.payload.size << " data=" << hex64(fnv1a64(slot.payload.data, slot.payload.size))
                << '\n';
    }
    return 0;
}

// Constructed during static initialisation; nothing else here refers to runContainer.
const ToolCommandRegistration registration({"container", "FILE", runContainer});

} // namespace
} // namespace vorn::tool
