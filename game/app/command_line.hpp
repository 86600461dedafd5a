#pragma once
// The game program's command line:
//   vorn_game GAME_FOLDER [LOG_PATH [MODE_SWITCH [ARGS...]]] [--settings FILE]...
// Index 1 is the original game folder, index 2 the log path ("game-window.log" by default),
// index 3 a verification switch or anything else for the normal game. "--settings FILE" may
// stand anywhere from index 3 on; the last one wins.

#include "shared/launcher_settings.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

using CommandArguments = std::vector<std::u16string>; // index 0 is the program

// What a verification run needs beyond a game folder: the runs that play any game folder on
// their own, those that check scenes only the original game has, and those that start from a
// native checkpoint.
enum class VerificationReach { anyGame, originalScenes, checkpoint };

struct CommandLine {
    std::filesystem::path gameFolder;
    std::filesystem::path logPath;
    std::u16string modeSwitch;             // empty for the normal game
    bool verification = false;
    VerificationReach verificationReach = VerificationReach::anyGame;
    // The verification modes the Application itself must know of, in this order.
    bool fullStartupSmoke = false;
    bool mouseChoiceSmoke = false;
    bool replaySmoke = false;
    bool mapSmoke = false;
    bool helpSmoke = false;
    std::vector<std::u16string> modeArguments; // indices 4 and later when a switch is given
    std::vector<std::filesystem::path> settingsFiles; // every "--settings" file, in order
};

// Nothing when the game folder is missing (the program then exits 2 at once). Throws
// std::runtime_error with the switch's message when its arguments fall short, and
// "--settings requires a file" when "--settings" is the last argument.
std::optional<CommandLine> parseCommandLine(const CommandArguments& arguments);

// The settings of the command line: the defaults, or what the last "--settings" file
// holds. A file that is missing or cannot be read gives the defaults, never an error.
LauncherSettings settingsFor(const CommandLine& commandLine);

} // namespace vorn
