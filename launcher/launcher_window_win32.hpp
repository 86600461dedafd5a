#pragma once
// The launcher's one window and its state record.
//
// Implements: the window class and its placement on the work area, the 26 controls and
// their fonts at the window's dpi (rebuilt on a dpi change), the settings shown in and read
// from the controls, the scaling explanation, Defaults, Close, Browse (the shell's folder
// picker), Play (folder check, saving the settings, starting the game program), the
// verification run's timer step and its preview capture, and the window procedure's error
// handling (a message box, or "launcher-error.log" and a closed window in a verification run).

#include "launcher/launcher_layout.hpp"
#include "shared/launcher_settings.hpp"

#include <windows.h>

#include <filesystem>
#include <vector>

namespace vorn {

struct ControlLayout {
    HWND handle = nullptr;
    LayoutRect rect; // 96-dpi units
    bool bold = false;
};

struct LauncherWindow {
    HWND window = nullptr;
    HWND windowMode = nullptr;
    HWND resolution = nullptr;
    HWND scaling = nullptr;
    HWND volume = nullptr;
    HWND volumeValue = nullptr;
    HWND captions = nullptr;
    HWND skipIntro = nullptr;
    HWND folder = nullptr;
    HWND explanation = nullptr;
    HWND restoration = nullptr;
    HWND preset = nullptr;
    HWND temporal = nullptr;
    HFONT normalFont = nullptr; // owned
    HFONT boldFont = nullptr;   // owned
    std::vector<ControlLayout> layout; // one per created control, in creation order
    LauncherSettings settings;
    std::filesystem::path settingsPath;
    std::filesystem::path gameProgram;
    bool verification = false;
    bool fitVariant = false;
    bool gpuVariant = false;
    bool gameStarted = false;
    HANDLE gameProcess = nullptr; // owned

    LauncherWindow() = default;
    LauncherWindow(const LauncherWindow&) = delete;
    LauncherWindow& operator=(const LauncherWindow&) = delete;
    ~LauncherWindow();

    void createControls();
    HWND createControl(const char* className, const char16_t* text, DWORD style, int id, const LayoutRect& rect,
                       bool bold);
    void layoutControls();
    void showSettings();
    void refreshControls();
    void readControls();
    void restoreDefaults();
    void capturePreview();
    void browseForFolder();
    void play();
    void runVerificationStep();
};

// The record the window procedure works on; set by whoever creates the window.
extern LauncherWindow* launcherWindow;

LRESULT CALLBACK launcherWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Registers "VornNativeLauncher" (once per process) and creates the window, sized for the
// system dpi and centred on the work area of the monitor under the mouse pointer; throws
// "cannot create launcher". The window is not yet shown.
HWND createLauncherWindow(HINSTANCE instance);

} // namespace vorn
