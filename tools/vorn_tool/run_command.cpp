// vorn_tool run FOLDER [STEPFILE]: boots a game folder without a window and prints every
// media request the host sends; the steps call handlers and answer the host's questions.
// See docs/headless-runner.md.

#include "shared/whole_file.hpp"
#include "tools/runner/headless_runner.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

int runRun(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 1, 2, "vorn_tool run FOLDER [STEPFILE]");
    std::string steps;
    if (args.size() == 2) {
        const std::vector<std::uint8_t> bytes = readWholeFile(toolPath(args[1]), "cannot open step file");
        steps.assign(bytes.begin(), bytes.end());
    }
    try {
        return runHeadless(toolPath(args[0]), steps, out);
    } catch (const RunnerUsageError& error) {
        throw UsageError(error.what());
    }
}

const ToolCommandRegistration runRegistration({"run", "FOLDER [STEPFILE]", runRun});

} // namespace
} // namespace vorn::tool
