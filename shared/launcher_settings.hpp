#pragma once
// The user's settings: the record both programs hold and the "settings.ini" file that the
// launcher writes and the game program reads when its command line names it.

#include "shared/file_operations.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn {

struct LauncherSettings {
    std::int32_t width = 1024;
    std::int32_t height = 768;
    bool fullscreen = false;
    bool integerScaling = false;
    bool smoothScaling = false;
    bool restorationEnabled = false;
    std::int32_t deblock = 40;
    std::int32_t chroma = 45;
    std::int32_t detail = 15;
    bool multiscale = true;
    bool temporal = false;
    std::int32_t temporalStrength = 35;
    std::int32_t cacheMiB = 128;
    std::int32_t volume = 100;
    bool captions = false;
    bool skipIntro = false;
    std::u16string root;

    bool operator==(const LauncherSettings&) const = default;
};

inline constexpr std::size_t settingsRootLimit = 32767; // characters kept of "Root"

// LOCALAPPDATA\Ostrevan\settings.ini; "LOCALAPPDATA is unavailable" when the variable is
// missing, empty or 32,768 characters or longer.
std::filesystem::path defaultSettingsPath();

// Never fails: a file that is missing or cannot be read (a folder of that name, a locked
// file) gives the defaults, a missing key keeps its default, every number is held to its range.
LauncherSettings readSettings(const std::filesystem::path& path);

// The same reading from the bytes of a settings file.
LauncherSettings parseSettings(const std::vector<std::uint8_t>& bytes);

// Creates missing folders (a FileSystemError naming "create_directories"), asks whether the
// file exists (one naming "exists"), then stores the seventeen keys, keeping every other
// section and key of the file and its encoding; a new file is UTF-16 and starts with FF FE.
// The new text replaces the file in one step, so a failure leaves the old file exactly as it
// was: "cannot create launcher settings" when a new file could not be made, "cannot save
// launcher settings" when writing failed or an existing file could not be read or replaced.
void writeSettings(const std::filesystem::path& path, const LauncherSettings& settings);

// The same with the file steps given, so that tests can make any of them fail.
void writeSettings(const std::filesystem::path& path, const LauncherSettings& settings, FileOperations& files);

// One "Section.Key=value" line per key in the writer's order (flags 0 or 1, Root as UTF-8).
std::string describeSettings(const LauncherSettings& settings);

} // namespace vorn
