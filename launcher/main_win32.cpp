// vorn_launcher: the settings window in front of the game program.
//   vorn_launcher [FOLDER]
//   vorn_launcher --smoke-test|--smoke-fit-test|--smoke-gpu-test SETTINGS_FILE [FOLDER]

#include "launcher/launcher_arguments.hpp"
#include "launcher/launcher_window_win32.hpp"
#include "shared/code_page_1252.hpp"

#include <windows.h>
#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <vector>

namespace {

// The list starts with the program name, as CommandLineToArgvW delivers it. If the split fails,
// the list is empty.
std::vector<std::u16string> processArguments() {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::u16string> arguments;
    for (int i = 0; split && i < count; ++i) {
        const std::wstring argument(split[i]);
        arguments.emplace_back(argument.begin(), argument.end());
    }
    // The strings and their pointer array are one allocation, so a single LocalFree releases both,
    // after the copies are made.
    if (split) LocalFree(split);
    return arguments;
}

std::filesystem::path ownExecutable() {
    // Room for the longest path Windows supports. The returned length leaves out the terminator,
    // and a failed call returns 0 and so gives an empty path.
    std::wstring name(32767, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    name.resize(length);
    return std::filesystem::path(name);
}

// Everything from the command line to the end of the message loop; an error here ends the
// launcher with an unowned box.
void runLauncher(vorn::LauncherWindow& launcher, HINSTANCE instance) {
    const vorn::LauncherRun run = vorn::parseLauncherArguments(processArguments());
    launcher.verification = run.verification;
    launcher.fitVariant = run.fitVariant;
    launcher.gpuVariant = run.gpuVariant;
    launcher.settingsPath = vorn::settingsPathFor(run);
    launcher.settings = vorn::readSettings(launcher.settingsPath);
    // A folder on the command line overrides the one just read. Both steps come before the window
    // is created, because WM_CREATE already shows the settings.
    if (run.folder) launcher.settings.root = *run.folder;
    launcher.gameProgram = vorn::gameProgramPath(ownExecutable());

    HWND window = vorn::createLauncherWindow(instance);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    // Every 350 ms WM_TIMER makes handleMessage call runVerificationStep.
    if (launcher.verification) SetTimer(window, 1, 350, nullptr);

    MSG message{};
    // Stops at the quit message, which gives 0, and at an error, which gives -1.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // IsDialogMessageW provides Tab, Enter and Esc handling for a window that is no dialog; a
        // message it has handled must not be dispatched again. IsWindow covers messages that
        // arrive after the window is destroyed.
        if (IsWindow(window) && IsDialogMessageW(window, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// A normal run ends with 0. A verification run passes on the game's exit code after waiting up to
// two minutes, or gives 1 when the game was not started.
int exitCodeOf(vorn::LauncherWindow& launcher) {
    if (!launcher.verification) return 0;
    if (!launcher.gameStarted) return 1;
    WaitForSingleObject(launcher.gameProcess, 120000);
    DWORD code = 0;
    if (!GetExitCodeProcess(launcher.gameProcess, &code)) return 1;
    return static_cast<int>(code);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // Has to come before any window or dpi query, or the system would report scaled values to
    // createLauncherWindow and layoutControls.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Registers the trackbar class, which the volume slider needs.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);

    int exitCode = 0;
    {
        vorn::LauncherWindow launcher;
        vorn::launcherWindow = &launcher;
        try {
            runLauncher(launcher, instance);
            exitCode = exitCodeOf(launcher);
        } catch (const std::exception& error) {
            const std::u16string text = vorn::widen1252(error.what());
            MessageBoxW(nullptr, reinterpret_cast<const wchar_t*>(text.c_str()), L"Vorn launcher", MB_OK | MB_ICONERROR);
            exitCode = 1;
        }
        vorn::launcherWindow = nullptr;
    }
    // Only a successful CoInitializeEx, which includes S_FALSE, has to be balanced.
    if (SUCCEEDED(com)) CoUninitialize();
    return exitCode;
}
