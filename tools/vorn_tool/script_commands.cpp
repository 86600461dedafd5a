// vorn_tool call FILE RECORD HANDLER [ARG ...]: runs one script handler as the game would,
// on a script thread with a fresh interpreter that has no builtins and no router.
// vorn_tool script FILE RECORD: the record's tokens in the script text form.
// vorn_tool assemble OUT TEXT [TEXT ...]: a container whose slot i holds the script record
// assembled from the i-th text file.

#include "game/formats/resource_container.hpp"
#include "game/script/script_error.hpp"
#include "game/script/script_program.hpp"
#include "game/script/script_thread.hpp"
#include "game/script/script_vm.hpp"
#include "shared/whole_file.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/script_assembler.hpp"
#include "tools/authoring/script_disassembler.hpp"
#include "tools/runner/headless_runner.hpp"
#include "tools/runner/media_trace.hpp"
#include "tools/vorn_tool/tool_command.hpp"

#include <fstream>

namespace vorn::tool {
namespace {

int runCall(const ToolArguments& args, std::ostream& out) {
    const std::string usage = "vorn_tool call FILE RECORD HANDLER [ARG ...]";
    if (args.size() < 3) throw UsageError("usage: " + usage);
    const std::uint32_t record = parseRecordIndex(args[1]);
    try {
        // An over-long s: text is a script error like any other string of 256 bytes.
        std::vector<ScriptValue> values;
        for (std::size_t i = 3; i < args.size(); ++i) values.push_back(parseScriptArgument(args[i]));
        const ResourceContainer container = openContainer(toolPath(args[0]));
        const ScriptProgram program(container.record(record));
        ScriptVM vm;
        // Compiling and running happen on a script thread, as in the game, so the deepest
        // script the limits allow fits its stack.
        const ScriptResult result = runOnScriptThread(
            [&] { return vm.call(program, args[2], std::move(values), "", "", true); });
        out << resultTraceLine(result) << '\n';
        return 0;
    } catch (const RunnerUsageError& error) {
        throw UsageError(error.what());
    } catch (const ScriptError& error) {
        printFailure(out, error);
        return 1;
    }
}

int runScript(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 2, 2, "vorn_tool script FILE RECORD");
    const std::uint32_t record = parseRecordIndex(args[1]);
    const ResourceContainer container = openContainer(toolPath(args[0]));
    out << authoring::disassembleScript(container.record(record));
    return 0;
}

int runAssemble(const ToolArguments& args, std::ostream& out) {
    if (args.size() < 2) throw UsageError("usage: vorn_tool assemble OUT TEXT [TEXT ...]");
    std::vector<std::vector<std::uint8_t>> records;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::vector<std::uint8_t> text = readWholeFile(toolPath(args[i]), "cannot open script text");
        records.push_back(authoring::assembleScript(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
    }
    const std::vector<std::uint8_t> container = authoring::writeContainer(records);
    std::ofstream file(toolPath(args[0]), std::ios::binary);
    file.write(reinterpret_cast<const char*>(container.data()), static_cast<std::streamsize>(container.size()));
    if (!file) throw std::runtime_error("cannot write container");
    out << "container slots=" << records.size() << '\n';
    return 0;
}

const ToolCommandRegistration callRegistration({"call", "FILE RECORD HANDLER [ARG ...]", runCall});
const ToolCommandRegistration scriptRegistration({"script", "FILE RECORD", runScript});
const ToolCommandRegistration assembleRegistration({"assemble", "OUT TEXT [TEXT ...]", runAssemble});

} // namespace
} // namespace vorn::tool
