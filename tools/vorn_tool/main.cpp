// vorn_tool: looks inside game data. `vorn_tool COMMAND ARGS...`; `vorn_tool commands`
// lists the commands this build has.

#include "tools/vorn_tool/tool_command.hpp"

#include <cstdio>
#include <exception>
#include <iostream>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

using namespace vorn::tool;

void printUsage(std::ostream& out) {
    out << "usage: vorn_tool COMMAND ARGS...\n";
    for (const ToolCommand& command : toolCommands())
        out << "  vorn_tool " << command.name << ' ' << command.usage << '\n';
}

// Returns the process exit status: the command's own result, 1 when it throws an ordinary
// exception, or 2 when the command line is wrong.
int runTool(const std::vector<std::string>& argv) {
    if (argv.size() < 2) {
        printUsage(std::cerr);
        return 2;
    }
    const std::string& name = argv[1];
    if (name == "commands") {
        for (const ToolCommand& command : toolCommands()) std::cout << command.name << '\n';
        return 0;
    }
    for (const ToolCommand& command : toolCommands()) {
        if (command.name != name) continue;
        // The size check above makes `begin() + 2` valid; with just a command name the arguments
        // are empty.
        const ToolArguments args(argv.begin() + 2, argv.end());
        try {
            return command.run(args, std::cout);
        } catch (const UsageError& error) {
            // Flushing first puts what the command already printed ahead of the error text when
            // both streams share a terminal.
            std::cout.flush();
            std::cerr << error.what() << '\n';
            return 2;
        } catch (const std::exception& error) {
            // Failures of the work itself go to standard output, among the command's results,
            // unlike usage errors.
            std::cout << "error: " << error.what() << '\n';
            return 1;
        }
    }
    // Reached only when no name matched, since a match returns from inside the loop.
    std::cerr << "unknown command: " << name << '\n';
    printUsage(std::cerr);
    return 2;
}

} // namespace

#ifdef _WIN32
static std::string utf8FromWide(const wchar_t* text) {
    // With -1 the length includes the terminating null: "ab" gives 3, hence the 2-character string
    // below. A length of 1 is empty text and 0 is a failure; both return an empty string.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string result(static_cast<std::size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), length, nullptr, nullptr);
    return result;
}

// Windows passes UTF-16 here, so file names outside the current code page survive the conversion
// to UTF-8.
int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.push_back(utf8FromWide(argv[i]));
    return runTool(arguments);
}
#else
int main(int argc, char** argv) { return runTool(std::vector<std::string>(argv, argv + argc)); }
#endif
