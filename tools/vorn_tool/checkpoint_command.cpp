// vorn_tool checkpoint FOLDER FILE: reads a checkpoint into a fresh host of the game folder,
// as opening it in the game would, and prints what each body section held.

#include "game/checkpoint/checkpoint_file.hpp"
#include "game/script/script_thread.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

int runCheckpoint(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 2, 2, "vorn_tool checkpoint FOLDER FILE");
    const std::vector<std::uint8_t> file = readCheckpointFile(toolPath(args[1]));
    CheckpointBody body = checkpointBodyOf(file);
    out << "checkpoint version=" << body.version << " bytes=" << file.size() << '\n';
    // Building a host compiles the boot script, whose deepest expressions need a script thread's stack.
    const ReadCheckpoint read =
        runOnScriptThread([&] { return readCheckpointBody(std::move(body), toolPath(args[0])); });
    for (const auto& [name, items] : read.sections) out << "section " << name << " items=" << items << '\n';
    return 0;
}

const ToolCommandRegistration registration({"checkpoint", "FOLDER FILE", runCheckpoint});

} // namespace
} // namespace vorn::tool
