// vorn_tool pack OUT FILE...: writes a resource container whose slot i holds the bytes of
// the i-th FILE with identifier i + 1; "-" makes an empty slot. For hand-made test data.

#include "shared/whole_file.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/file_output.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

int runPack(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 1, SIZE_MAX, "vorn_tool pack OUT FILE...");
    std::vector<authoring::ContainerSlot> slots;
    for (std::size_t i = 1; i < args.size(); ++i) {
        authoring::ContainerSlot slot;
        slot.identifier = static_cast<std::uint32_t>(i);
        slot.empty = args[i] == "-";
        if (!slot.empty) slot.payload = readWholeFile(toolPath(args[i]), "cannot read " + args[i]);
        slots.push_back(std::move(slot));
    }
    const std::vector<std::uint8_t> container = authoring::writeContainer(slots);
    authoring::writeBytesToFile(toolPath(args[0]), container);
    out << "packed slots=" << slots.size() << " bytes=" << container.size() << '\n';
    return 0;
}

const ToolCommandRegistration registration({"pack", "OUT FILE...", runPack});

} // namespace
} // namespace vorn::tool
