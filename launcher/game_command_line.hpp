#pragma once
// The command line the launcher starts the game program with:
//   "GAME_PROGRAM" "GAME_FOLDER" "LOG" [--smoke] --settings "SETTINGS"
// The log is "game-window.log" beside the settings file. Each path is quoted so that the
// platform's argument splitting gives it back unchanged, trailing backslashes included.

#include <filesystem>
#include <string>

namespace vorn {

// A double quote, the path, its trailing backslashes once more, a double quote. A path that
// holds a double quote cannot be passed this way: "invalid path".
std::u16string quoteArgument(const std::u16string& path);

struct GameStart {
    std::filesystem::path gameProgram;
    std::u16string gameFolder; // as the folder box holds it
    std::filesystem::path settingsFile;
    bool verification = false;
};

std::filesystem::path gameLogPath(const std::filesystem::path& settingsFile);

std::u16string gameCommandLine(const GameStart& start);

} // namespace vorn
