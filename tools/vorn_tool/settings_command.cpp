// vorn_tool settings FILE: the seventeen settings as the game program would read them.

#include "shared/launcher_settings.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

int runSettings(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 1, 1, "vorn_tool settings FILE");
    out << describeSettings(readSettings(toolPath(args[0])));
    return 0;
}

const ToolCommandRegistration registration({"settings", "FILE", runSettings});

} // namespace
} // namespace vorn::tool
