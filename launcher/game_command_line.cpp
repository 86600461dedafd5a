/*
 * Assembles the line that starts the game from the paths in a GameStart, passing each one through
 * the same quoting. The settings path is used twice, once for itself and once to place the log.
 */
#include "launcher/game_command_line.hpp"

#include "shared/path_text.hpp"

#include <stdexcept>

namespace vorn {

std::u16string quoteArgument(const std::u16string& path) {
    if (path.find(u'"') != std::u16string::npos) throw std::runtime_error("invalid path");
    std::size_t trailingBackslashes = 0;
    while (trailingBackslashes < path.size() && path[path.size() - 1 - trailingBackslashes] == u'\\')
        ++trailingBackslashes;
    return u"\"" + path + std::u16string(trailingBackslashes, u'\\') + u"\"";
}

std::filesystem::path gameLogPath(const std::filesystem::path& settingsFile) {
    return settingsFile.parent_path() / "game-window.log";
}

std::u16string gameCommandLine(const GameStart& start) {
    std::u16string line = quoteArgument(pathToUtf16(start.gameProgram));
    line += u" " + quoteArgument(start.gameFolder);
    line += u" " + quoteArgument(pathToUtf16(gameLogPath(start.settingsFile)));
    if (start.verification) line += u" --smoke";
    line += u" --settings " + quoteArgument(pathToUtf16(start.settingsFile));
    return line;
}

} // namespace vorn
