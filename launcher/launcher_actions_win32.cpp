// What the launcher's buttons and its verification timer do: Browse, Play and the one
// scripted step of a verification run.

#include "launcher/launcher_window_win32.hpp"

#include "launcher/folder_check.hpp"
#include "launcher/game_command_line.hpp"
#include "launcher/launcher_layout.hpp"
#include "shared/environment.hpp"

#include <commctrl.h>
#include <shobjidl.h>

#include <stdexcept>
#include <string>

namespace vorn {

namespace {

// Holds one COM reference and gives it back on each way out of the scope, early returns included.
// The pointer starts null, so a call that failed to fill it leaves nothing to release.
template <typename Interface>
struct Released {
    Interface* pointer = nullptr;
    ~Released() {
        if (pointer) pointer->Release();
    }
};

} // namespace

void LauncherWindow::browseForFolder() {
    Released<IFileOpenDialog> dialog;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_IFileOpenDialog,
                                reinterpret_cast<void**>(&dialog.pointer))) ||
        !dialog.pointer)
        throw std::runtime_error("cannot open folder picker");
    // A cancelled or failed pick changes nothing.
    if (FAILED(dialog.pointer->SetOptions(FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST))) return;
    if (FAILED(dialog.pointer->SetTitle(L"Select the original Vorn installation folder"))) return;
    if (dialog.pointer->Show(window) != S_OK) return;
    Released<IShellItem> item;
    if (FAILED(dialog.pointer->GetResult(&item.pointer)) || !item.pointer) return;
    // The shell allocates this string and the caller owns it, hence the CoTaskMemFree after the
    // edit box has been given the text.
    wchar_t* path = nullptr;
    if (FAILED(item.pointer->GetDisplayName(SIGDN_FILESYSPATH, &path)) || !path) return;
    SetWindowTextW(folder, path);
    CoTaskMemFree(path);
}

void LauncherWindow::play() {
    // The extra element is for the terminating null, which the returned length does not count. An
    // empty box or a failed read gives 0 and so an empty root, which the folder check then
    // refuses.
    std::wstring folderText(settingsRootLimit + 1, L'\0');
    const int length = GetWindowTextW(folder, folderText.data(), static_cast<int>(settingsRootLimit + 1));
    settings.root.assign(folderText.begin(), folderText.begin() + (length > 0 ? length : 0));

    // Both checks come before writeSettings, so a refused folder or a list without a selection
    // (CB_ERR, which is negative) leaves the settings file as it was.
    checkGameFolder(pathFromNative(settings.root));
    const LRESULT size = SendMessageW(resolution, CB_GETCURSEL, 0, 0);
    if (size < 0 || size > 7) throw std::runtime_error("Select a resolution.");
    readControls();
    // The file must be written before the process is created, because the game is handed its path
    // on the command line.
    writeSettings(settingsPath, settings);

    std::u16string commandLine = gameCommandLine({gameProgram, settings.root, settingsPath, verification});
    // CreateProcessW may write into the command line it is given, so it gets a modifiable copy.
    std::wstring mutableLine(commandLine.begin(), commandLine.end());
    const std::wstring gameFolder = gameProgram.parent_path().native();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(gameProgram.c_str(), mutableLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
                        gameFolder.c_str(), &startup, &process))
        throw std::runtime_error("Cannot start vorn_game.exe. Build the Release executables first.");
    // The thread handle has no further use here, but the process handle is kept. Both members are
    // set before DestroyWindow, which delivers WM_DESTROY before it returns.
    CloseHandle(process.hThread);
    gameProcess = process.hProcess;
    gameStarted = true;
    DestroyWindow(window);
}

void LauncherWindow::runVerificationStep() {
    // A window timer repeats until it is killed; stopping it first keeps the step from running
    // again.
    KillTimer(window, 1);
    if (!verification) return;
    SendMessageW(windowMode, CB_SETCURSEL, 1, 0);
    SendMessageW(resolution, CB_SETCURSEL, 7, 0);
    SendMessageW(scaling, CB_SETCURSEL, fitVariant ? 1 : 0, 0);
    SendMessageW(restoration, BM_SETCHECK, gpuVariant ? BST_CHECKED : BST_UNCHECKED, 0);
    SendMessageW(volume, TBM_SETPOS, TRUE, 37);
    SendMessageW(captions, BM_SETCHECK, BST_CHECKED, 0);
    SendMessageW(skipIntro, BM_SETCHECK, BST_CHECKED, 0);
    // Setting controls by message does not notify the parent as a user's click would, so the
    // states and labels that depend on them are refreshed by hand before the capture.
    refreshControls();
    capturePreview();
    // Play is requested by the command message a button click produces, and only after the
    // capture, because a successful start destroys the window.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(playId, 0), 0);
}

} // namespace vorn
