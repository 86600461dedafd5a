// The launcher window: class, placement, controls, fonts, the settings in the controls and
// the window procedure. Play, Browse and the verification run are in launcher_actions_win32.cpp.

#include "launcher/launcher_window_win32.hpp"

#include "launcher/control_state.hpp"
#include "launcher/launcher_choices.hpp"
#include "launcher/launcher_files.hpp"
#include "launcher/launcher_capture_win32.hpp"
#include "shared/code_page_1252.hpp"

#include <commctrl.h>

#include <exception>
#include <stdexcept>
#include <string>

namespace vorn {

// Not owned: wWinMain points it at a record on its stack before the window exists and sets it back
// to null before that record is destroyed. While it is null, launcherWindowProcedure leaves
// messages to the platform's default handling.
LauncherWindow* launcherWindow = nullptr;

namespace {

constexpr wchar_t launcherClassName[] = L"VornNativeLauncher";
// There is no sizing border or maximise box, so handleMessage needs no WM_SIZE case.
// createLauncherWindow uses this style both to compute the frame and to create the window; two
// different styles would leave a client area of the wrong size.
constexpr DWORD launcherStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// wchar_t has 16 bits on Windows, so the text is reinterpreted, not copied, and the result is
// valid only as long as the argument's storage.
const wchar_t* wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

// Gives the class-specific bits only; createControls adds WS_TABSTOP and createControl adds
// WS_CHILD and WS_VISIBLE.
DWORD styleFor(ControlKind kind) {
    switch (kind) {
    case ControlKind::Label: return SS_LEFT;
    case ControlKind::ValueLabel: return SS_RIGHT;
    case ControlKind::WrappedLabel: return SS_LEFT; // static text wraps at word ends
    case ControlKind::GroupBox: return BS_GROUPBOX;
    case ControlKind::DropDownList: return CBS_DROPDOWNLIST;
    case ControlKind::CheckBox: return BS_AUTOCHECKBOX;
    case ControlKind::Slider: return TBS_HORZ | TBS_NOTICKS;
    case ControlKind::FolderEdit: return ES_LEFT | ES_AUTOHSCROLL;
    case ControlKind::PushButton: return BS_PUSHBUTTON;
    case ControlKind::DefaultPushButton: return BS_DEFPUSHBUTTON;
    }
    return 0;
}

void addItem(HWND list, const char16_t* text) { SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(text))); }

// A negative height asks CreateFontW for the character height; a positive one would mean the whole
// cell with its internal leading. The caller owns the font and has to delete it.
HFONT makeFont(std::int32_t height, int weight) {
    return CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
}

// The index is zero-based and follows the order in which createControls added the items.
int selectionOf(HWND list) {
    const LRESULT item = SendMessageW(list, CB_GETCURSEL, 0, 0);
    return item == CB_ERR ? noSelection : static_cast<int>(item);
}
bool isChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

// GetWindowTextW counts the terminator in the size it is given but not in the length it returns,
// hence the extra element. Text longer than `limit` is cut, and an empty box or a failed call
// gives an empty string.
std::u16string textOf(HWND control, int limit) {
    std::wstring buffer(static_cast<std::size_t>(limit) + 1, L'\0');
    const int length = GetWindowTextW(control, buffer.data(), limit + 1);
    return std::u16string(buffer.begin(), buffer.begin() + (length > 0 ? length : 0));
}

// Both refreshControls and readControls start from this snapshot, so the derived texts and the
// stored settings come from the same reading of the controls.
ControlState readControlState(const LauncherWindow& launcher) {
    ControlState controls;
    controls.windowMode = selectionOf(launcher.windowMode);
    controls.resolution = selectionOf(launcher.resolution);
    controls.scaling = selectionOf(launcher.scaling);
    controls.restoration = isChecked(launcher.restoration);
    controls.preset = selectionOf(launcher.preset);
    controls.temporal = isChecked(launcher.temporal);
    controls.volume = static_cast<int>(SendMessageW(launcher.volume, TBM_GETPOS, 0, 0));
    controls.captions = isChecked(launcher.captions);
    controls.skipIntro = isChecked(launcher.skipIntro);
    controls.folder = textOf(launcher.folder, static_cast<int>(settingsRootLimit));
    return controls;
}

// CB_SETCURSEL, like BM_SETCHECK and TBM_SETPOS, does not notify the parent window, which is why
// showSettings calls refreshControls itself. An index of -1 clears the selection.
void setSelection(HWND list, int item) { SendMessageW(list, CB_SETCURSEL, static_cast<WPARAM>(item), 0); }
void setChecked(HWND box, bool checked) {
    SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Messages from the controls and the timer come back here; an error while one is handled
// must not leave the window procedure.
void reportError(LauncherWindow& launcher, const std::string& message, bool creating) {
    // A message box would hold up an unattended run until somebody answers it, so a verification
    // run writes the log and closes the window.
    if (launcher.verification) {
        try {
            writeLauncherErrorLog(launcher.settingsPath.parent_path(), message);
        } catch (const std::exception&) {
            // Nowhere left to report to; the closed window and the exit code still tell.
        }
        // During WM_CREATE the -1 returned by launcherWindowProcedure already makes the system
        // destroy the window, so it is not destroyed here as well.
        if (!creating && launcher.window) DestroyWindow(launcher.window);
        return;
    }
    const std::u16string text = widen1252(message);
    MessageBoxW(creating ? nullptr : launcher.window, wide(text.c_str()), L"Vorn launcher", MB_OK | MB_ICONERROR);
}

LRESULT handleMessage(LauncherWindow& launcher, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CREATE:
        // Stored first because createControl uses the handle as the parent and layoutControls
        // measures it, both before CreateWindowExW has returned to createLauncherWindow.
        launcher.window = window;
        launcher.createControls();
        return 0;
    case WM_DESTROY:
        // Ends the loop in runLauncher: GetMessageW returns 0 for the quit message.
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_COMMAND:
        // Keys arrive here too: IsDialogMessageW in the message loop turns Esc into command 2 and
        // can turn Enter into command 1. Notifications from the lists, check boxes and folder box
        // reach the default case, which updates the controls that depend on them.
        switch (LOWORD(wParam)) {
        case okCommand:
        case playId: launcher.play(); break;
        case closeCommand: DestroyWindow(window); break;
        case browseId: launcher.browseForFolder(); break;
        case defaultsId: launcher.restoreDefaults(); break;
        default: launcher.refreshControls(); break;
        }
        return 0;
    case WM_TIMER:
        launcher.runVerificationStep();
        return 0;
    case WM_HSCROLL:
        launcher.refreshControls();
        return 0;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
        if (reinterpret_cast<HWND>(lParam) == launcher.folder) break; // edit boxes keep the system colours
        HDC dc = reinterpret_cast<HDC>(wParam);
        // The text background has to match the returned brush, or the letters would stand on
        // patches of another colour. The stock brush belongs to the system and needs no deletion.
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(40, 34, 27));
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    case WM_DPICHANGED: {
        // The system suggests a window rectangle for the new dpi. It is applied before
        // layoutControls, which reads the resulting client size; refreshControls follows because
        // the window may now be on a monitor of another size.
        const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        launcher.layoutControls();
        launcher.refreshControls();
        return 0;
    }
    case WM_PRINT:
        printWithChildren(launcher, window, reinterpret_cast<HDC>(wParam), lParam);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// The three handles are null until they are made, so a record whose window was never created can
// be destroyed too. The window handles are not released here; they end with DestroyWindow.
LauncherWindow::~LauncherWindow() {
    if (normalFont) DeleteObject(normalFont);
    if (boldFont) DeleteObject(boldFont);
    if (gameProcess) CloseHandle(gameProcess);
}

HWND LauncherWindow::createControl(const char* className, const char16_t* text, DWORD style, int id,
                                   const LayoutRect& rect, bool bold) {
    const std::string narrowClass(className);
    // Copying char by char widens ASCII class names correctly, and no others.
    const std::wstring wideClass(narrowClass.begin(), narrowClass.end());
    const DWORD extended = narrowClass == "EDIT" ? WS_EX_CLIENTEDGE : 0;
    // The control starts with no size; its rectangle goes into `layout` in 96-dpi units and
    // layoutControls places it. For a child window the menu argument carries the control's id,
    // which comes back in the low word of WM_COMMAND's wParam.
    HWND control = CreateWindowExW(extended, wideClass.c_str(), wide(text), style | WS_CHILD | WS_VISIBLE, 0, 0, 0, 0,
                                   window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE)), nullptr);
    if (!control) throw std::runtime_error("cannot create launcher control");
    layout.push_back({control, rect, bold});
    return control;
}

// Runs inside WM_CREATE. An exception from createControl passes through here to
// launcherWindowProcedure, which makes the window creation fail.
void LauncherWindow::createControls() {
    std::vector<HWND> handles;
    for (const ControlEntry& entry : launcherControls) {
        const DWORD style = styleFor(entry.kind) | (takesTabStop(entry.kind) ? WS_TABSTOP : 0);
        handles.push_back(createControl(entry.className, entry.text, style, entry.id, entry.rect, entry.bold));
    }
    // The control:: constants are positions in launcherControls, so inserting or moving an entry
    // there means changing them too: volume = 15 takes the sixteenth handle.
    windowMode = handles[control::windowMode];
    resolution = handles[control::resolution];
    scaling = handles[control::scaling];
    explanation = handles[control::explanation];
    restoration = handles[control::restoration];
    preset = handles[control::preset];
    temporal = handles[control::temporal];
    volume = handles[control::volume];
    volumeValue = handles[control::volumeValue];
    captions = handles[control::captions];
    skipIntro = handles[control::skipIntro];
    folder = handles[control::folder];

    // The order of these calls fixes the meaning of the index readControlState gets back: 0 is
    // windowed, 1 is borderless.
    addItem(windowMode, u"Windowed");
    addItem(windowMode, u"Borderless fullscreen (desktop)");
    for (const Resolution& entry : launcherResolutions) addItem(resolution, resolutionItemText(entry).c_str());
    addItem(scaling, u"Integer \u2014 whole-number enlargement");
    addItem(scaling, u"Fit \u2014 full height, original proportions");
    for (const RestorationPreset& entry : restorationPresets) addItem(preset, entry.text);
    // Added last, so its index equals the number of entries in restorationPresets.
    addItem(preset, customPresetText);
    SendMessageW(volume, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    // The list items and the slider range have to be in place by now, since a selection can only
    // name an existing item and the slider clamps its position to its range.
    showSettings();
    layoutControls();
}

void LauncherWindow::layoutControls() {
    RECT client{};
    GetClientRect(window, &client);
    // At 144 dpi the full layout needs 900 x 1086 pixels, 1.5 times 600 x 724. In a smaller client
    // area layoutDpi answers with less, and fonts and rectangles both scale from that one value,
    // so the text keeps its proportion to its control.
    const std::int32_t dpi = layoutDpi(static_cast<std::int32_t>(GetDpiForWindow(window)), client.right - client.left,
                                       client.bottom - client.top);
    // The controls take the new fonts before the old ones go, so none paints with a deleted font.
    HFONT oldNormal = normalFont;
    HFONT oldBold = boldFont;
    // At 144 dpi the normal height 14 becomes 21 and the bold height 28 becomes 42.
    normalFont = makeFont(mulDiv(normalFontHeight, dpi, designDpi), FW_NORMAL);
    boldFont = makeFont(mulDiv(boldFontHeight, dpi, designDpi), FW_BOLD);
    for (const ControlLayout& entry : layout) {
        const LayoutRect at = scaleRect(entry.rect, dpi);
        SetWindowPos(entry.handle, nullptr, at.left, at.top, at.width, at.height, SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageW(entry.handle, WM_SETFONT, reinterpret_cast<WPARAM>(entry.bold ? boldFont : normalFont), TRUE);
    }
    // On the first call, from createControls, there are no old fonts yet.
    if (oldNormal) DeleteObject(oldNormal);
    if (oldBold) DeleteObject(oldBold);
}

void LauncherWindow::showSettings() {
    const ControlState controls = controlsForSettings(settings);
    setSelection(windowMode, controls.windowMode);
    setSelection(resolution, controls.resolution);
    setSelection(scaling, controls.scaling);
    setChecked(restoration, controls.restoration);
    setChecked(temporal, controls.temporal);
    setSelection(preset, controls.preset);
    SendMessageW(volume, TBM_SETPOS, TRUE, controls.volume);
    setChecked(captions, controls.captions);
    setChecked(skipIntro, controls.skipIntro);
    SetWindowTextW(folder, wide(controls.folder.c_str()));
    // Comes last because it reads the controls back, so each of them must already show its new
    // value.
    refreshControls();
}

// Changes only what is displayed, not `settings`; handleMessage calls it after each control
// notification that is not a button command of its own.
void LauncherWindow::refreshControls() {
    const ControlState controls = readControlState(*this);
    MonitorSize monitor;
    MONITORINFO info{};
    info.cbSize = sizeof info;
    // Takes the whole monitor, not the work area used for placement. If the query fails,
    // deriveControls gets the default MonitorSize.
    if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info))
        monitor = {info.rcMonitor.right - info.rcMonitor.left, info.rcMonitor.bottom - info.rcMonitor.top};
    const DerivedControls derived = deriveControls(controls, monitor);
    EnableWindow(resolution, derived.resolutionEnabled);
    EnableWindow(preset, derived.presetEnabled);
    EnableWindow(temporal, derived.temporalEnabled);
    // When deriveControls gives no text, the label keeps the one it has. Setting a static
    // control's text sends no WM_COMMAND, so this does not lead back into refreshControls.
    if (derived.explanation) SetWindowTextW(explanation, wide(derived.explanation->c_str()));
    if (derived.volumeText) SetWindowTextW(volumeValue, wide(derived.volumeText->c_str()));
}

// Carries the user's edits from the controls into `settings`.
void LauncherWindow::readControls() { readControlsInto(readControlState(*this), settings); }

// Replaces the whole record, including a folder given on the command line. Nothing is written to
// the settings file here.
void LauncherWindow::restoreDefaults() {
    settings = LauncherSettings{};
    showSettings();
}

// Exceptions stop here because they must not travel through the system code that calls this
// procedure.
LRESULT CALLBACK launcherWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    LauncherWindow* launcher = launcherWindow;
    if (!launcher) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return handleMessage(*launcher, window, message, wParam, lParam);
    } catch (const std::exception& error) {
        reportError(*launcher, error.what(), message == WM_CREATE);
    } catch (...) {
        reportError(*launcher, "unknown error", message == WM_CREATE);
    }
    // -1 from WM_CREATE makes CreateWindowExW destroy the window and return null, which
    // createLauncherWindow turns into its own exception.
    return message == WM_CREATE ? -1 : 0;
}

HWND createLauncherWindow(HINSTANCE instance) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = launcherWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The platform expects a system colour index plus one in place of a brush handle.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = launcherClassName;
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof existing;
    if (!GetClassInfoExW(instance, launcherClassName, &existing)) RegisterClassExW(&windowClass);

    const UINT systemDpi = GetDpiForSystem();
    const LayoutRect client = designClientArea(static_cast<std::int32_t>(systemDpi));
    // AdjustWindowRectExForDpi moves the edges outward from the client area, so left and top can
    // turn negative and the window's size is the difference of the edges.
    RECT grown{0, 0, client.width, client.height};
    AdjustWindowRectExForDpi(&grown, launcherStyle, FALSE, 0, systemDpi);
    POINT pointer{};
    GetCursorPos(&pointer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    // Fallback when the monitor query fails: a work area exactly as large as the window, so
    // nothing is clipped.
    ScreenRect work{0, 0, grown.right - grown.left, grown.bottom - grown.top};
    if (GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &monitor))
        work = {monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right, monitor.rcWork.bottom};
    const LayoutRect placed = placeOnWorkArea(grown.right - grown.left, grown.bottom - grown.top, work);
    // WM_CREATE is handled inside this call, so `launcherWindow` and its settings must be set
    // before it; on success the controls exist when it returns.
    HWND window = CreateWindowExW(0, launcherClassName, L"Vorn \u2014 Launch settings", launcherStyle, placed.left,
                                  placed.top, placed.width, placed.height, nullptr, nullptr, instance, nullptr);
    if (!window) throw std::runtime_error("cannot create launcher");
    return window;
}

} // namespace vorn
