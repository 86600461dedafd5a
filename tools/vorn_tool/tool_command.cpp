/*
 * Holds the list of subcommands, which static registration objects in the command files fill, and
 * turns argument text into paths and slot numbers.
 */
#include "tools/vorn_tool/tool_command.hpp"

#include <charconv>

namespace vorn::tool {

namespace {

// A function-local static is built on first use, so registrations in other source files can append
// whatever order static objects are initialised in.
std::vector<ToolCommand>& registry() {
    static std::vector<ToolCommand> commands;
    return commands;
}

} // namespace

const std::vector<ToolCommand>& toolCommands() { return registry(); }

ToolCommandRegistration::ToolCommandRegistration(ToolCommand command) {
    registry().push_back(std::move(command));
}

std::filesystem::path toolPath(const std::string& utf8) {
    // The char8_t string makes the path read the bytes as UTF-8, not in the platform's narrow
    // encoding.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::uint32_t parseRecordIndex(const std::string& text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        throw UsageError("record must be a slot number: " + text);
    return value;
}

void requireArgumentCount(const ToolArguments& args, std::size_t minimum, std::size_t maximum,
                          const std::string& usage) {
    if (args.size() < minimum || args.size() > maximum) throw UsageError("usage: " + usage);
}

} // namespace vorn::tool
