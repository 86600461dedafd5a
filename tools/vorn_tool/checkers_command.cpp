// vorn_tool checkers BOARD LOOKAHEAD SIDE: the move the checkers opponent answers with, exactly
// as a script's "checkmove" native call would get it.

#include "game/host/checkers.hpp"
#include "tools/vorn_tool/tool_command.hpp"

#include <charconv>

namespace vorn::tool {
namespace {

// Scripts pass Integers, so the numbers are read in the 32-bit range the scripts have.
std::int32_t parseScriptInteger(const std::string& text, const char* what) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        throw UsageError(std::string(what) + " must be a 32-bit integer: " + text);
    return value;
}

int runCheckers(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 3, 3, "vorn_tool checkers BOARD LOOKAHEAD SIDE");
    const std::int32_t lookahead = parseScriptInteger(args[1], "lookahead");
    const std::int32_t side = parseScriptInteger(args[2], "side");
    // Searched before anything is printed, so a refused lookahead leaves only the error line.
    const std::string move = checkersMove(args[0], lookahead, side);
    out << "checkers move=" << move << '\n';
    return 0;
}

const ToolCommandRegistration registration({"checkers", "BOARD LOOKAHEAD SIDE", runCheckers});

} // namespace
} // namespace vorn::tool
