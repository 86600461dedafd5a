/*
 * Runs start-up as one guarded step that turns an exception into a message for the user and an
 * exit code. Inside it the command line yields the settings, and both feed the Application, so the
 * order of the assignments matters.
 */
#include "game/app/startup.hpp"

#include <exception>

namespace vorn {

bool integerScaling = false;

namespace {

const char* flag(bool value) { return value ? "1" : "0"; }

} // namespace

std::string settingsLogLine(const LauncherSettings& s) {
    // Starting from a std::string makes each + a string join; two plain literals cannot be added.
    return std::string("launcher settings integer=") + flag(s.integerScaling) +
           " smoothGPU=" + flag(s.smoothScaling) + " restoration=" + flag(s.restorationEnabled) +
           " restorationAlgorithm=multiscale-temporal-v4" + " deblock=" + std::to_string(s.deblock) +
           " chroma=" + std::to_string(s.chroma) + " detail=" + std::to_string(s.detail) +
           " multiscale=" + flag(s.multiscale) + " temporal=" + flag(s.temporal) +
           " temporalStrength=" + std::to_string(s.temporalStrength) +
           " volume=" + std::to_string(s.volume) + " captions=" + flag(s.captions) +
           " skipIntro=" + flag(s.skipIntro);
}

int startGame(const CommandArguments& arguments, StartupUi& ui, StartedGame& started,
              const MixerDeviceFactory& mixerDevice) {
    // Tested outside the guarded step, so this case returns without showing a message.
    if (arguments.size() < 2) return 2;
    return reportStartupFailure(ui, [&] {
        std::optional<CommandLine> commandLine = parseCommandLine(arguments);
        started.commandLine = std::move(*commandLine);
        started.settings = settingsFor(started.commandLine);
        integerScaling = started.settings.integerScaling;

        // If this throws, the command line and settings are already stored in started, but app
        // stays as it was.
        started.app = std::make_unique<Application>(started.commandLine, mixerDevice());
        started.app->applySettings(started.settings);
        started.app->log().write(settingsLogLine(started.settings) + "\n");
        started.app->log().flush();
    });
}

int reportStartupFailure(StartupUi& ui, const std::function<void()>& step) {
    // Only exceptions derived from std::exception are reported; others pass through to the caller.
    try {
        step();
        return 0;
    } catch (const std::exception& error) {
        ui.showStartupError(error.what());
        return 1;
    }
}

} // namespace vorn
