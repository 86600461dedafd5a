// vorn_game: the game program's entry point: start-up, the game window, the message loop and
// the closing statistics.

#include "game/app/game_window_win32.hpp"
#include "game/app/original_cursor_names.hpp"
#include "game/app/verification_run.hpp"
#include "game/app/startup.hpp"
#include "game/audio/wave_out_win32.hpp"
#include "shared/code_page_1252.hpp"
#include "shared/environment.hpp"

#include <windows.h>

#include <chrono>
#include <memory>
#include <stdexcept>

namespace {

// Before the game window exists there is no owner: the box stands alone.
class MessageBoxStartupUi final : public vorn::StartupUi {
public:
    void showStartupError(const std::string& message) override {
        // Both char16_t and Windows' wchar_t are 16 bits wide, so the widened text can be handed
        // over without another copy.
        const std::u16string text = vorn::widen1252(message);
        MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()), L"Vorn", MB_OK | MB_ICONERROR);
    }
};

std::string rectText(const RECT& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + ".." + std::to_string(rect.right) + "," +
           std::to_string(rect.bottom);
}

// The "saves" folder beside the settings file the game was started with (or the default one).
std::filesystem::path savesFolder(const vorn::CommandLine& commandLine) {
    // With several settings files the last one decides the folder.
    if (!commandLine.settingsFiles.empty()) return commandLine.settingsFiles.back().parent_path() / "saves";
    try {
        return vorn::defaultSettingsPath().parent_path() / "saves";
    } catch (const std::exception&) {
        // Without a default settings path the log's folder serves instead, so finding the folder
        // does not stop the start.
        return commandLine.logPath.parent_path() / "saves";
    }
}

// The mode's name for its pass line: the switch without its dashes.
std::string modeName(const std::u16string& modeSwitch) {
    std::string name;
    // Only a leading "--" is cut: "--abc" becomes "abc", and "a--b" stays whole. Narrowing each
    // unit to a char suits ASCII switches only.
    for (const char16_t unit : modeSwitch.substr(modeSwitch.rfind(u"--", 0) == 0 ? 2 : 0))
        name.push_back(static_cast<char>(unit));
    return name;
}

void logLine(vorn::Application& app, const std::string& line) {
    app.log().write(line + "\n");
    // Flushed line by line, so what was reached is in the log even if a later step ends the
    // program.
    app.log().flush();
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    // Taken before anything else, so the first-frame time logged below includes the whole
    // start-up.
    const auto startedAt = std::chrono::steady_clock::now();
    vorn::CommandArguments arguments;
    for (int i = 0; i < argc; ++i) {
        const std::wstring argument(argv[i]);
        arguments.emplace_back(argument.begin(), argument.end());
    }
    MessageBoxStartupUi ui;
    vorn::StartedGame started;
    int code = vorn::startGame(arguments, ui, started, [] { return vorn::openWaveOutDevice(); });
    if (code != 0) return code;

    vorn::Application& app = *started.app;
    const vorn::CommandLine& commandLine = started.commandLine;
    // Declared after started and in this order, so an early return destroys the verification run
    // first, then the window, then the cursors it refers to, and the application last.
    std::unique_ptr<vorn::OriginalCursorSet> cursors;
    std::unique_ptr<vorn::GameWindow> window;
    std::unique_ptr<vorn::VerificationRun> verification;
    // Exceptions thrown inside are left to reportStartupFailure; a non-zero code from it ends the
    // program before the message loop.
    code = vorn::reportStartupFailure(ui, [&] {
        cursors = vorn::openOriginalCursors(app.host().findResource("mb.exe"));
        if (commandLine.verification) {
            for (const std::string_view name : vorn::originalCursorNames) {
                const vorn::CursorHotspot hotspot = cursors->inspect(std::string(name));
                logLine(app, "cursor resource " + std::string(name) + " hotspot=" + std::to_string(hotspot.x) + "," +
                                 std::to_string(hotspot.y));
            }
        }
        // Must come before the window is created, since a window keeps the DPI awareness it was
        // created with.
        SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
        window = std::make_unique<vorn::GameWindow>(app, *cursors, savesFolder(commandLine), started.settings.width,
                                                    started.settings.height, commandLine.verification);
        app.attachWindow(*window);
        vorn::VerificationPlan plan = vorn::planVerification(commandLine);
        // A refusal that comes with a checkpoint is not ended here; the plan goes on to the
        // verification run.
        if (plan.refusal && !plan.checkpoint) {
            // Through the one error path: the log says why and the window closes, exit 1.
            app.fail(*plan.refusal);
            // Neither the timer nor the boot is started, but the message loop below still runs so
            // that the window can close.
            return;
        }
        if (started.settings.fullscreen) window->toggleFullscreen();
        if (commandLine.verification && !commandLine.settingsFiles.empty()) {
            // The same path Alt+Enter takes, twice: the window must come back exactly.
            const RECT before = window->windowRect();
            // Bit 29 of lParam is the context code that says Alt is held. SendMessageW returns
            // only after the procedure has handled the message, so the rectangle can be read
            // straight afterwards.
            SendMessageW(window->handle(), WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
            SendMessageW(window->handle(), WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
            const RECT after = window->windowRect();
            if (!EqualRect(&before, &after)) throw std::runtime_error("fullscreen toggle changed restored bounds");
            logLine(app, "PASS fullscreen/windowed/restore toggle");
        }
        const vorn::PresentRect viewport = app.viewport();
        logLine(app, "game viewport=" + rectText({viewport.left, viewport.top, viewport.right, viewport.bottom}));
        if (SetTimer(window->handle(), vorn::GameWindow::updateTimer, 16, nullptr) == 0)
            throw std::runtime_error("cannot start game timer");
        if (commandLine.verification) {
            // The hooks keep this plain pointer, so none of them may be called after
            // window.reset() at the end.
            vorn::GameWindow* shown = window.get();
            verification = std::make_unique<vorn::VerificationRun>(
                app, modeName(commandLine.modeSwitch), std::move(plan), commandLine.logPath,
                vorn::VerificationHooks{[shown] { return shown->captureSurface(); }, [shown] { return shown->paints(); },
                                        [shown] { shown->postClose(); }});
            // How long the player waits for a picture: from the program's start to its first paint.
            window->setTickObserver([&verification, &app, shown, startedAt, logged = false]() mutable {
                if (!logged && shown->paints() > 0) {
                    logged = true;
                    const auto elapsed = std::chrono::steady_clock::now() - startedAt;
                    logLine(app, "first frame painted ms=" + std::to_string(
                                     std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
                }
                verification->tick();
            });
            window->setMovieClickSource([&verification] { return verification->movieClick(); });
        }
        if (verification)
            verification->start();
        else
            app.boot();
    });
    if (code != 0) return code;

    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        // GetMessageW gives 0 for WM_QUIT and -1 for an error. Treating -1 as true would dispatch
        // a message that was never filled in.
        if (got == 0 || got == -1) break;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }

    if (verification) verification->windowClosed();
    // The figures come from the application and the window, so they are written before both are
    // destroyed below.
    app.log().write(vorn::restorationStatisticsLine(app.restorationCache().snapshot()) + "\n");
    app.log().write("GPU restored artwork paints=" + std::to_string(window->gpuPaints()) + "\n");
    const vorn::ApplicationCounters& counters = app.counters();
    app.log().write("mouse input presses=" + std::to_string(counters.presses) +
                    " buffered=" + std::to_string(counters.clicksBuffered) +
                    " dispatched=" + std::to_string(counters.bufferedDispatched) + "\n");
    app.log().flush();
    const bool verificationFailed = verification && !verification->passed();
    // Either failure gives exit code 1, so a run that passed its checks still reports an
    // application error.
    const int exitCode = app.failed() || verificationFailed ? 1 : 0;
    // The window holds references to the application and the cursors, so it goes first.
    window.reset();
    started.app.reset();
    return exitCode;
}
