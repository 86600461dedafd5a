/*
 * Sorts the split command line into a LauncherRun, from which settingsPathFor then picks the
 * settings file. The verification flag decides both how the arguments are read and whether the
 * given path or the default one is used.
 */
#include "launcher/launcher_arguments.hpp"

#include "shared/environment.hpp"
#include "shared/file_system_error.hpp"
#include "shared/launcher_settings.hpp"

namespace vorn {

LauncherRun parseLauncherArguments(const std::vector<std::u16string>& arguments) {
    LauncherRun run;
    if (arguments.size() >= 3) {
        const std::u16string& mode = arguments[1];
        // Each flag implies the next: --smoke-gpu-test sets all three, --smoke-fit-test sets
        // fitVariant and verification, and --smoke-test sets verification alone.
        run.gpuVariant = mode == u"--smoke-gpu-test";
        run.fitVariant = run.gpuVariant || mode == u"--smoke-fit-test";
        run.verification = run.fitVariant || mode == u"--smoke-test";
    }
    if (run.verification) {
        run.settingsArgument = arguments[2];
        // An empty folder argument leaves the optional unset, so it does not replace the stored
        // folder with nothing.
        if (arguments.size() > 3 && !arguments[3].empty()) run.folder = arguments[3];
    } else if (arguments.size() > 1 && !arguments[1].empty()) {
        run.folder = arguments[1];
    }
    return run;
}

std::filesystem::path settingsPathFor(const LauncherRun& run) {
    if (!run.verification) return defaultSettingsPath();
    const std::filesystem::path given = pathFromNative(run.settingsArgument);
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(given, error);
    if (error) throw FileSystemError("absolute", given, error);
    return absolute;
}

std::filesystem::path gameProgramPath(const std::filesystem::path& launcherExecutable) {
    return launcherExecutable.parent_path() / "vorn_game.exe";
}

} // namespace vorn
