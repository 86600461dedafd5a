/*
 * Runs the game's Win32 window: it creates the window, passes its messages to the Application and
 * paints the Application's picture. Messages enter through the static procedure, which finds the
 * object in the window's user data and calls handle. Painting goes from the faded picture through
 * a GDI surface with overlays to a presentation path, and captureSurface reuses the first half of
 * that route. The timer message drives Application::update, so game work, input and painting share
 * one thread. In verification mode handle filters keys and mouse messages through acceptsInput
 * before the Application sees them.
 */
#include "game/app/game_window_win32.hpp"

#include "game/app/original_cursor_names.hpp"
#include "game/movie/movie_window_win32.hpp"
#include "shared/code_page_1252.hpp"

#include <commdlg.h>
#include <windowsx.h>

#include <stdexcept>

namespace vorn {

namespace {

constexpr wchar_t className[] = L"VornNativeGame";
constexpr int pictureWidth = 512;
constexpr int pictureHeight = 384;
constexpr UINT altReturnKey = VK_RETURN;

// Copies UTF-16 units one by one, which fits because wchar_t is also 16 bits wide on Windows.
std::wstring wideText(const std::string& text) {
    const std::u16string wide = widen1252(text);
    return std::wstring(wide.begin(), wide.end());
}

// Converts in two passes: the first call only measures, the second fills. The size is passed
// explicitly, so no terminator is counted; a single "é" gives length 2. Empty text returns early
// because WideCharToMultiByte treats a zero input length as an error.
std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), length, nullptr, nullptr);
    return out;
}

} // namespace

GameWindow::GameWindow(Application& app, OriginalCursorSet& cursors, std::filesystem::path savesFolder,
                       std::int32_t width, std::int32_t height, bool verification)
    : app_(app), cursors_(cursors), savesFolder_(std::move(savesFolder)), verification_(verification),
      presentation_(makeWindowPresentationPath([this](const std::string& line) {
          app_.log().write(line + "\n");
          app_.log().flush();
      })) {
    // Chosen before the window exists, because messages can reach handle while CreateWindowExW is
    // still running.
    cursor_ = cursors_.cursorFor("arrow");
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = className;
    // The class belongs to the process, so a second GameWindow finds it registered already and can
    // go on using it.
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot create game window");

    // The client size enlarged to a window at the system DPI, held inside the work area of the
    // monitor under the pointer and centred there.
    RECT rect{0, 0, width, height};
    // Turns the client rectangle into an outer one, whose left and top may be negative; below,
    // only its differences are used.
    AdjustWindowRectExForDpi(&rect, WS_OVERLAPPEDWINDOW, FALSE, 0, GetDpiForSystem());
    POINT pointer{};
    GetCursorPos(&pointer);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    const LONG workWidth = work.right - work.left, workHeight = work.bottom - work.top;
    // A window larger than the work area is cut to it, and then the centring offset is 0. For a
    // work area 1920 wide and a window 1040 wide, left is 440 past the work area's edge.
    const LONG windowWidth = std::min(workWidth, rect.right - rect.left);
    const LONG windowHeight = std::min(workHeight, rect.bottom - rect.top);
    const LONG left = work.left + (workWidth - windowWidth) / 2, top = work.top + (workHeight - windowHeight) / 2;

    const wchar_t* caption = verification ? L"Vorn \u2014 automated verification" : L"Vorn: Tessaline";
    // Passing this as the creation parameter lets procedure attach the object at WM_NCCREATE,
    // before the call returns.
    window_ = CreateWindowExW(0, className, caption, WS_OVERLAPPEDWINDOW | WS_VISIBLE, left, top, windowWidth,
                              windowHeight, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr) throw std::runtime_error("cannot create game window");
    std::int32_t clientWidth = 0, clientHeight = 0;
    // Read back from the window, since the work area may have left less room than was requested.
    clientSize(clientWidth, clientHeight);
    app_.setClientSize(clientWidth, clientHeight);
}

GameWindow::~GameWindow() {
    if (window_ != nullptr && IsWindow(window_)) {
        // Clearing the user data first makes procedure give the messages of DestroyWindow to the
        // default handler, so they do not reach an object being destroyed or its Application. The
        // IsWindow test covers a window that WM_CLOSE has already destroyed.
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

RECT GameWindow::windowRect() const {
    RECT rect{};
    GetWindowRect(window_, &rect);
    return rect;
}

void GameWindow::clientSize(std::int32_t& width, std::int32_t& height) const {
    RECT client{};
    GetClientRect(window_, &client);
    width = client.right - client.left;
    height = client.bottom - client.top;
}

void GameWindow::invalidate() {
    // FALSE asks for no background erase, since paint covers the client area itself.
    if (window_ != nullptr) InvalidateRect(window_, nullptr, FALSE);
}

// Posted, not sent: the caller returns first, and the shutdown in handle runs from a later
// message.
void GameWindow::postClose() { PostMessageW(window_, WM_CLOSE, 0, 0); }

void GameWindow::setCaption(const std::string& text) { SetWindowTextW(window_, wideText(text).c_str()); }

bool GameWindow::messageBox(const std::string& text, bool yesNo, bool error) {
    // error takes precedence over yesNo. A box with only OK never returns IDYES, so the result is
    // then false. The modal box dispatches timer messages too; if it was opened from
    // Application::update, the inUpdate_ flag there turns nested ticks away.
    const UINT style = error ? (MB_OK | MB_ICONERROR) : yesNo ? (MB_YESNO | MB_ICONQUESTION) : MB_OK;
    return MessageBoxW(window_, wideText(text).c_str(), L"Vorn", style) == IDYES;
}

void GameWindow::selectCursor(const std::string& name) {
    // An exception from the lookup leaves the previous cursor in place.
    cursor_ = cursors_.cursorFor(name);
    if (verification_) {
        // Which resource of the cursor executable now shows, for checks that follow the scripts.
        const std::u16string resource = originalCursorResourceName(name);
        app_.log().write("cursor selected " + name + " resource=" + std::string(resource.begin(), resource.end()) + "\n");
    }
    // Without this the new shape would wait for the next WM_SETCURSOR, which usually means until
    // the mouse moves.
    if (app_.pointerInViewport()) SetCursor(cursor_);
}

std::string GameWindow::pickCheckpointPath(bool save) {
    std::error_code ignored;
    // A failure here is ignored, and the dialog opens all the same.
    std::filesystem::create_directories(savesFolder_, ignored);
    // Zero-filled, so the preset name copied in is already terminated. The dialog overwrites the
    // same buffer with the chosen path.
    std::wstring buffer(32768, L'\0');
    const std::wstring preset = L"Vorn.vornsave";
    std::copy(preset.begin(), preset.end(), buffer.begin());
    const std::wstring initial = savesFolder_.wstring();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = window_;
    // The filter list must end with two zeros: the one written here and the one that closes the
    // literal.
    dialog.lpstrFilter = L"Vorn native saves (*.vornsave)\0*.vornsave\0";
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    dialog.lpstrInitialDir = initial.c_str();
    dialog.lpstrDefExt = L"vornsave";
    dialog.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_EXPLORER |
                   (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
    const BOOL chosen = save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    // Cancelling and a failed dialog both end here with an empty path.
    if (!chosen) return {};
    // c_str stops at the first zero, which drops the unused rest of the buffer.
    return utf8(buffer.c_str());
}

void GameWindow::removeQueuedInput() {
    MSG message;
    // Each loop asks for a single message number, so releases and timer messages stay queued.
    // Key-downs go first; once removed, they can no longer be translated into further WM_CHAR
    // messages.
    while (PeekMessageW(&message, window_, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, window_, WM_CHAR, WM_CHAR, PM_REMOVE)) {
    }
    while (PeekMessageW(&message, window_, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE)) {
    }
}

MovieOutcome GameWindow::playMovie(const std::filesystem::path& path, std::uint8_t volume, bool integerScaling) {
    MovieRequest request;
    request.gameWindow = window_;
    request.integerScaling = integerScaling;
    request.volume = volume;
    if (movieClicks_)
        // The verification steps click in game points; the movie takes them over its own size.
        request.automaticClick = [this](std::int32_t width, std::int32_t height) -> std::optional<MoviePoint> {
            const std::optional<GamePoint> point = movieClicks_();
            if (!point) return std::nullopt;
            // Scales from the game frame to the movie's size, widened to 64 bits for the product.
            // With a frame 512 wide and a movie 640 wide, x 256 becomes 256 * 640 / 512 = 320.
            return MoviePoint{static_cast<std::int32_t>(static_cast<std::int64_t>(point->x) * width / gameFrameWidth),
                              static_cast<std::int32_t>(static_cast<std::int64_t>(point->y) * height / gameFrameHeight)};
        };
    // The qualifier is needed because this member function hides the free function of the same
    // name.
    const MovieResult result = vorn::playMovie(path, request);
    MovieOutcome outcome;
    outcome.windowClosing = result.closed;
    // Besides a destroyed window, a replaced window procedure counts as lost: messages would then
    // no longer arrive at handle as the game expects. IsWindow comes first so that the procedure
    // is queried only on a live window.
    outcome.windowLost = !IsWindow(window_) ||
                         GetWindowLongPtrW(window_, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&GameWindow::procedure);
    outcome.markers = result.markers;
    outcome.skipped = result.skipped != 0;
    outcome.embedded = result.embedded;
    outcome.frames = result.frameChanges;
    outcome.moviesPlayed = result.moviesLoaded;
    outcome.paints = result.paints;
    outcome.hotspotClicks = result.hotspotClicks;
    outcome.waitingPaints = result.waitingPaints;
    return outcome;
}

void GameWindow::captureMouse(bool capture) {
    // Capture is released only when this window holds it, so another window's capture is left
    // alone. Releasing it also brings WM_CAPTURECHANGED, so captureLost runs after a voluntary
    // release as well.
    if (capture)
        SetCapture(window_);
    else if (GetCapture() == window_)
        ReleaseCapture();
}

void GameWindow::toggleFullscreen() {
    if (fullscreen_) {
        // A style change takes effect on the frame only with SWP_FRAMECHANGED, hence the
        // SetWindowPos after it in both branches. The resize sends WM_SIZE, which tells the
        // Application the new client size.
        SetWindowLongPtrW(window_, GWL_STYLE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        SetWindowPos(window_, nullptr, restoredRect_.left, restoredRect_.top, restoredRect_.right - restoredRect_.left,
                     restoredRect_.bottom - restoredRect_.top, SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER);
    } else {
        // Saved before the style and size change; this is the outer rectangle that the other
        // branch restores.
        GetWindowRect(window_, &restoredRect_);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
        // The whole monitor, not its work area, so the taskbar's space is covered too.
        const RECT full = monitor.rcMonitor;
        SetWindowLongPtrW(window_, GWL_STYLE, WS_POPUP | WS_VISIBLE);
        SetWindowPos(window_, nullptr, full.left, full.top, full.right - full.left, full.bottom - full.top,
                     SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOOWNERZORDER);
    }
    fullscreen_ = !fullscreen_;
}

// In verification mode only what the mode itself injects counts as input: keys without
// scan-code information and mouse messages with bit 31 of wParam set.
bool GameWindow::acceptsInput(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (!verification_) return true;
    // Bits 16 to 23 of lParam hold the scan code. A real key with lParam 0x001E0001 has scan code
    // 0x1E and is dropped, while an injected lParam of 1 passes.
    if (message == WM_KEYDOWN || message == WM_KEYUP) return ((lParam >> 16) & 0xFF) == 0;
    return (static_cast<std::uint64_t>(wParam) & 0x80000000u) != 0;
}

void GameWindow::composeSurface() {
    // faded_ keeps the picture without overlays while the surface receives a copy to draw on.
    // paint needs both to separate the overlay layer afterwards.
    app_.fadedPicture(faded_);
    if (!surface_) surface_ = std::make_unique<GdiPaintSurface>();
    surface_->load(faded_);
    paintOverlays(app_, *surface_);
    surface_->releaseFont();
}

std::vector<std::uint32_t> GameWindow::captureSurface() {
    composeSurface();
    const std::span<const std::uint32_t> pixels = surface_->pixels();
    std::vector<std::uint32_t> capture(pixels.begin(), pixels.end());
    // Clears the top byte and leaves the colour, so 0xFF123456 becomes 0x00123456 and captures do
    // not differ by that byte.
    for (std::uint32_t& pixel : capture) pixel &= 0x00FFFFFFu;
    return capture;
}

void GameWindow::paint() {
    PAINTSTRUCT paintStruct;
    // BeginPaint also validates the update region. Each way out of this function must reach
    // EndPaint, including the early return for a client area without size, as when minimised.
    BeginPaint(window_, &paintStruct);
    std::int32_t width = 0, height = 0;
    clientSize(width, height);
    if (width < 1 || height < 1) {
        EndPaint(window_, &paintStruct);
        return;
    }
    try {
        composeSurface();
        // Must follow composeSurface, which has just refreshed both inputs.
        buildOverlayLayer(surface_->pixels(), faded_, overlay_);
        const PresentRect destination = viewportRect(width, height, app_.settings().integerScaling);
        // gpuPaints_ counts the calls that return true; paints_ counts every paint that gets this
        // far without an exception.
        if (presentation_.present(app_.settings().smoothScaling, window_, faded_, overlay_, pictureWidth, pictureHeight,
                                  destination, width, height, false))
            ++gpuPaints_;
        ++paints_;
    } catch (const std::exception& error) {
        EndPaint(window_, &paintStruct);
        app_.fail(error.what());
        return;
    }
    EndPaint(window_, &paintStruct);
}

LRESULT CALLBACK GameWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        auto* self = static_cast<GameWindow*>(create->lpCreateParams);
        // From here on, later messages find the object. window_ is set at once too, because handle
        // uses it for messages that arrive before CreateWindowExW has returned.
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        if (self->window_ == nullptr) self->window_ = window;
        return DefWindowProcW(window, message, wParam, lParam);
    }
    auto* self = reinterpret_cast<GameWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // Reached by messages that come before WM_NCCREATE, and by those sent after the destructor has
    // detached the object.
    if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT GameWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        // Ends the thread's message loop once the window is destroyed.
        PostQuitMessage(0);
        return 0;
    case WM_SIZE: {
        std::int32_t width = 0, height = 0;
        clientSize(width, height);
        app_.setClientSize(width, height);
        invalidate();
        return 0;
    }
    case WM_KILLFOCUS:
        app_.focusLost();
        return 0;
    case WM_PAINT:
        paint();
        return 0;
    case WM_CLOSE:
        // The timer stops first so that it produces no new ticks during shutdown, and the
        // Application shuts down while the window still exists.
        KillTimer(window_, updateTimer);
        app_.shutdown();
        DestroyWindow(window_);
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased, which avoids a flash before each paint.
        return 1;
    case WM_SETCURSOR:
        // Only the client area is handled; borders and caption fall through to the default and
        // keep their resize and arrow shapes.
        if (LOWORD(lParam) == HTCLIENT) {
            SetCursor(app_.pointerInViewport() ? cursor_ : LoadCursorW(nullptr, IDC_ARROW));
            return 1;
        }
        break;
    case WM_TIMER:
        if (wParam == updateTimer) {
            // The observer runs after the update and so sees the state this tick has produced.
            app_.update();
            if (tickObserver_) tickObserver_();
        }
        return 0;
    case WM_KEYDOWN:
        if (acceptsInput(message, wParam, lParam))
            app_.keyDown(static_cast<std::int32_t>(wParam), ((lParam >> 30) & 1) != 0);
        return 0;
    case WM_KEYUP:
        if (acceptsInput(message, wParam, lParam)) app_.keyUp(static_cast<std::int32_t>(wParam));
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 means Alt is held. Repeats are swallowed without toggling, so holding the keys
        // switches once. Other system keys go on to the default handler, which keeps Alt+F4
        // working.
        if (wParam == altReturnKey && (lParam & (1 << 29)) != 0) {
            if (((lParam >> 30) & 1) == 0) toggleFullscreen();
            return 0;
        }
        break;
    case WM_MOUSEMOVE:
        if (!acceptsInput(message, wParam, lParam)) return 0;
        // The GET_X and GET_Y macros keep the sign. During capture the pointer may be left of the
        // client area, and a low word of 0xFFFE must read as -2, not 65534.
        app_.mouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // One tracking request yields one WM_MOUSELEAVE and then lapses, so the first move after a
        // leave asks again. A failed request leaves tracking_ false and is retried on the next
        // move.
        if (!tracking_) {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_, 0};
            tracking_ = TrackMouseEvent(&track) != FALSE;
        }
        return 0;
    case WM_LBUTTONDOWN:
        if (acceptsInput(message, wParam, lParam)) app_.click(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        if (acceptsInput(message, wParam, lParam)) app_.release(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        tracking_ = false;
        app_.mouseLeave();
        return 0;
    case WM_CAPTURECHANGED:
        app_.captureLost();
        return 0;
    case WM_DPICHANGED:
        // In full screen the suggested rectangle is ignored, since it would pull the window away
        // from the monitor's edges.
        if (!fullscreen_) {
            const auto* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

} // namespace vorn
