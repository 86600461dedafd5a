#pragma once
// The subcommands of vorn_tool. Each command file registers itself with a static
// `ToolCommandRegistration`; main() looks the first argument up here.
//
// A command prints its lines to `out`. A data or format failure is thrown as
// std::runtime_error (main prints "error: MESSAGE" and exits 1); a wrong command line is
// thrown as UsageError (main prints the usage and exits 2).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::tool {

struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using ToolArguments = std::vector<std::string>; // UTF-8, after the command name

struct ToolCommand {
    std::string name;
    std::string usage; // the arguments after the name, e.g. "FILE RECORD"
    std::function<int(const ToolArguments&, std::ostream&)> run;
};

const std::vector<ToolCommand>& toolCommands();

struct ToolCommandRegistration {
    explicit ToolCommandRegistration(ToolCommand command);
};

// Helpers shared by the commands.
std::filesystem::path toolPath(const std::string& utf8);
std::uint32_t parseRecordIndex(const std::string& text); // UsageError when not a number
void requireArgumentCount(const ToolArguments& args, std::size_t minimum, std::size_t maximum,
                          const std::string& usage);

} // namespace vorn::tool
