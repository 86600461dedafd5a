#include "game/app/startup.hpp"

#include <exception>
#include <stdexcept>

namespace vorn {

bool integerScaling = false;

namespace {

const char* flag(bool value) { return value ? "1" : "0"; }

// Until the game window exists nothing can be shown or played: the host asks for nothing
// while it is built, and the boot that does comes after the window.
void noWindowYet(const GameHost::Media&) { throw std::runtime_error("game window closed"); }

} // namespace

std::string settingsLogLine(const LauncherSettings& s) {
    return std::string("launcher settings integer=") + flag(s.integerScaling) +
           " smoothGPU=" + flag(s.smoothScaling) + " restoration=" + flag(s.restorationEnabled) +
           " restorationAlgorithm=multiscale-temporal-v4" + " deblock=" + std::to_string(s.deblock) +
           " chroma=" + std::to_string(s.chroma) + " detail=" + std::to_string(s.detail) +
           " multiscale=" + flag(s.multiscale) + " temporal=" + flag(s.temporal) +
           " temporalStrength=" + std::to_string(s.temporalStrength) +
           " volume=" + std::to_string(s.volume) + " captions=" + flag(s.captions) +
           " skipIntro=" + flag(s.skipIntro);
}

int startGame(const CommandArguments& arguments, StartupUi& ui, StartedGame& started) {
    try {
        std::optional<CommandLine> commandLine = parseCommandLine(arguments);
        if (!commandLine) return 2;
        started.commandLine = std::move(*commandLine);
        started.settings = settingsFor(started.commandLine);
        integerScaling = started.settings.integerScaling;

        started.log = std::make_unique<GameLog>(started.commandLine.logPath);
        started.host = std::make_unique<GameHost>(started.commandLine.gameFolder, noWindowYet);

        started.log->write(settingsLogLine(started.settings) + "\n");
        started.log->flush();
        return 0;
    } catch (const std::exception& error) {
        ui.showStartupError(error.what());
        return 1;
    }
}

} // namespace vorn
