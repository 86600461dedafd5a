#pragma once
// Start-up of the game program up to the point where the game window is made: the command
// line, the settings, and the Application with its log, the game host on the game folder
// (its index and the compiled boot script), the dialogue session and the mixer.
//
// Errors before the window exists reach the user through `StartupUi::showStartupError`
// (an unowned message box on Windows, caption "Vorn", the error icon) and exit code 1.

#include "game/app/application.hpp"
#include "game/app/command_line.hpp"
#include "shared/launcher_settings.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vorn {

// Whole-number scaling of the game viewport; written once before the Application exists.
extern bool integerScaling;

class StartupUi {
public:
    virtual ~StartupUi() = default;
    virtual void showStartupError(const std::string& message) = 0; // 8-bit text
};

// What start-up has built so far, handed on to the Application.
struct StartedGame {
    CommandLine commandLine;
    LauncherSettings settings;
    std::unique_ptr<Application> app;
};

// The sound output device the mixer plays into: wave-out on Windows, a fake in tests.
using MixerDeviceFactory = std::function<std::unique_ptr<WaveOutDevice>()>;

// The settings record of the log, without its line break.
std::string settingsLogLine(const LauncherSettings& settings);

// Runs start-up and returns the process exit code: 2 without a game folder (nothing else
// happens), 1 after reporting an error through `ui`, 0 on success with `started` filled.
int startGame(const CommandArguments& arguments, StartupUi& ui, StartedGame& started,
              const MixerDeviceFactory& mixerDevice);

// Runs `step` and reports a failure through `ui`: 0, or 1 after the box.
int reportStartupFailure(StartupUi& ui, const std::function<void()>& step);

} // namespace vorn
