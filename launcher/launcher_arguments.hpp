#pragma once
// The launcher's own command line:
//   vorn_launcher [FOLDER]
//   vorn_launcher --smoke-test|--smoke-fit-test|--smoke-gpu-test SETTINGS_FILE [FOLDER]
// A switch counts only at index 1 and only with a settings file after it; otherwise it is an
// ordinary folder argument. Extra arguments are ignored.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct LauncherRun {
    bool verification = false;
    bool fitVariant = false; // the verification run chooses Fit scaling
    bool gpuVariant = false; // ... and turns restoration on
    std::u16string settingsArgument;     // verification runs only
    std::optional<std::u16string> folder; // replaces the settings file's game folder
};

// `arguments` as the platform split them; index 0 is the launcher.
LauncherRun parseLauncherArguments(const std::vector<std::u16string>& arguments);

// The settings file of the run: the verification run's argument made absolute against the
// current folder (a FileSystemError naming "absolute" on failure), else the default path
// (which fails with "LOCALAPPDATA is unavailable").
std::filesystem::path settingsPathFor(const LauncherRun& run);

// "vorn_game.exe" in the folder of the launcher's own executable.
std::filesystem::path gameProgramPath(const std::filesystem::path& launcherExecutable);

} // namespace vorn
