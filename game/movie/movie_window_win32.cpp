/*
 * Plays a movie on the calling thread by running its own Win32 message loop until the session
 * stops. The window is either the game's, taken over by swapping its window procedure, or a new
 * one; in both cases a window property leads the procedure back to the playback state. Timer, key,
 * mouse and close messages become session calls, and painting goes through an off-screen bitmap.
 * An exception inside the procedure is stored, stops the session and is rethrown only after the
 * window has been given back.
 */
#include "game/movie/movie_window_win32.hpp"

#include "game/movie/movie_audio_device_win32.hpp"
#include "shared/picture_fit.hpp"

#include <windows.h>
#include <windowsx.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vorn {

namespace {

constexpr wchar_t movieWindowClass[] = L"VornNativeMovie";
// Holds the state pointer on the window, and its presence marks a game window as already playing a
// movie.
constexpr wchar_t movieStateProperty[] = L"VornNativeMovieState";
constexpr wchar_t movieWindowCaption[] = L"Vorn \u2014 original movie (click or Space to skip)";

// The window property holds this object's raw address, so the property must be gone before the
// object is destroyed; detach sees to that for a live window.
struct MovieWindowState {
    MovieWindowState(const MovieRequest& request, MovieClock& clock)
        : session(request, clock, [](std::uint32_t rate) { return openMovieAudioDevice(rate); }) {}
    ~MovieWindowState() { releaseBackBuffer(); }

    void releaseBackBuffer() {
        // GDI does not delete a bitmap that is selected into a DC, so the original object goes
        // back in first.
        if (backDc != nullptr && firstSelected != nullptr) SelectObject(backDc, firstSelected);
        if (backBitmap != nullptr) DeleteObject(backBitmap);
        if (backDc != nullptr) DeleteDC(backDc);
        backDc = nullptr;
        backBitmap = nullptr;
        firstSelected = nullptr;
    }

    MovieSession session;
    HWND window = nullptr;
    WNDPROC previousWindowProc = nullptr;
    HDC backDc = nullptr;
    HBITMAP backBitmap = nullptr;
    HGDIOBJ firstSelected = nullptr; // what the back buffer DC held before its first bitmap
    // The client size backBitmap was made for; paintMovie replaces the bitmap when the size
    // differs.
    std::int32_t backWidth = 0, backHeight = 0;
    std::exception_ptr capturedError;
};

// Pairs BeginPaint with EndPaint even when painting returns early or throws.
struct PaintScope {
    PaintScope(HWND paintedWindow) : window(paintedWindow), target(BeginPaint(paintedWindow, &paint)) {}
    ~PaintScope() { EndPaint(window, &paint); }
    HWND window;
    // Must stay declared before target: members are initialised in declaration order, and the
    // other order would clear the structure after BeginPaint had filled it.
    PAINTSTRUCT paint{};
    HDC target;
};

// The painted window as the verification capture wants it: client size, 0x00RRGGBB, top row first.
std::vector<std::uint32_t> readBackBuffer(HDC backDc, std::int32_t width, std::int32_t height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so its first row in memory is the top one.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP section = CreateDIBSection(backDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const HDC copyDc = CreateCompatibleDC(backDc);
    std::vector<std::uint32_t> pixels;
    // If a GDI object could not be made, the result is an empty vector.
    if (section != nullptr && copyDc != nullptr && bits != nullptr) {
        const HGDIOBJ previous = SelectObject(copyDc, section);
        BitBlt(copyDc, 0, 0, width, height, backDc, 0, 0, SRCCOPY);
        // GDI may batch drawing calls, so the blit has to be flushed before the bitmap's memory is
        // read directly.
        GdiFlush();
        const auto* source = static_cast<const std::uint32_t*>(bits);
        pixels.assign(source, source + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        // The top byte of a 32-bit BI_RGB pixel carries no colour and may hold anything.
        for (std::uint32_t& pixel : pixels) pixel &= 0x00FFFFFFu;
        SelectObject(copyDc, previous);
    }
    if (copyDc != nullptr) DeleteDC(copyDc);
    if (section != nullptr) DeleteObject(section);
    return pixels;
}

// Composes the frame in the back buffer and copies it to the window in one blit, so the black
// background never shows as flicker.
void paintMovie(MovieWindowState& state) {
    PaintScope scope(state.window);
    RECT client{};
    GetClientRect(state.window, &client);
    const std::int32_t width = client.right - client.left, height = client.bottom - client.top;
    // A minimised window has an empty client area; such a paint is not counted by the session.
    if (width <= 0 || height <= 0) return;
    if (state.backDc == nullptr) {
        state.backDc = CreateCompatibleDC(scope.target);
        if (state.backDc == nullptr) throw std::runtime_error("cannot create window back buffer DC");
    }
    if (state.backBitmap == nullptr || width != state.backWidth || height != state.backHeight) {
        const HBITMAP bitmap = CreateCompatibleBitmap(scope.target, width, height);
        if (bitmap == nullptr) throw std::runtime_error("cannot allocate window back buffer");
        // The new bitmap is selected before the old one is deleted, which releases the old one
        // from the DC. If creation or selection fails, the old bitmap and its recorded size
        // remain.
        const HGDIOBJ previous = SelectObject(state.backDc, bitmap);
        if (previous == nullptr || previous == HGDI_ERROR) {
            DeleteObject(bitmap);
            throw std::runtime_error("cannot select window back buffer");
        }
        // Only the first selection returns the DC's original object; later ones return a back
        // bitmap of ours, which is about to be deleted.
        if (state.firstSelected == nullptr) state.firstSelected = previous;
        if (state.backBitmap != nullptr) DeleteObject(state.backBitmap);
        state.backBitmap = bitmap;
        state.backWidth = width;
        state.backHeight = height;
    }
    RECT whole{0, 0, width, height};
    // Covers the borders around the fitted picture, since WM_ERASEBKGND draws nothing.
    FillRect(state.backDc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    const MoviePlayer& player = state.session.player();
    const std::int32_t movieWidth = player.width(), movieHeight = player.height();
    const PictureFit fit = fitPicture(width, height, movieWidth, movieHeight, state.session.request().integerScaling);
    const std::vector<std::uint32_t>& image = player.image();
    // StretchDIBits reads movieWidth * movieHeight pixels, so a shorter image is left out and the
    // window stays black.
    if (fit.width() > 0 && fit.height() > 0 &&
        image.size() >= static_cast<std::size_t>(movieWidth) * static_cast<std::size_t>(movieHeight)) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = movieWidth;
        info.bmiHeader.biHeight = -movieHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        // This mode drops rows and columns when shrinking instead of combining their colours.
        SetStretchBltMode(state.backDc, COLORONCOLOR);
        StretchDIBits(state.backDc, fit.left, fit.top, fit.width(), fit.height(), 0, 0, movieWidth, movieHeight,
                      image.data(), &info, DIB_RGB_COLORS, SRCCOPY);
    }
    BitBlt(scope.target, 0, 0, width, height, state.backDc, 0, 0, SRCCOPY);
    // Reported after the blit, so the session counts only completed paints. The capture reads the
    // back buffer, which windows lying over this one cannot affect.
    if (state.session.painted()) state.session.request().capture(readBackBuffer(state.backDc, width, height), width, height);
}

// A taken-over window hands the message to the game's procedure, which must be called through
// CallWindowProcW; the movie's own window uses the default handling.
LRESULT passOn(MovieWindowState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    if (state.previousWindowProc != nullptr)
        return CallWindowProcW(state.previousWindowProc, state.window, message, wParam, lParam);
    return DefWindowProcW(state.window, message, wParam, lParam);
}

LRESULT handleMovieMessage(MovieWindowState& state, UINT message, WPARAM wParam, LPARAM lParam) {
    MovieSession& session = state.session;
    switch (message) {
    case WM_PAINT:
        paintMovie(state);
        return 0;
    case WM_CLOSE:
        // The message is not passed on, because default handling would destroy the window, which
        // may be the game's. The loop ends instead and detach decides what happens to it.
        session.close();
        return 0;
    case WM_ERASEBKGND:
        // Reports the background as erased; paintMovie fills the whole client area.
        return 1;
    case WM_SETCURSOR:
        // Borders and caption keep their usual cursors, such as the resize arrows.
        if (LOWORD(lParam) != HTCLIENT) return passOn(state, message, wParam, lParam);
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
        return 1;
    case WM_KEYDOWN:
        // F11 still reaches the game's procedure when embedded; every other key press stops here.
        if (wParam == VK_ESCAPE || wParam == VK_SPACE)
            session.skipByPlayer();
        else if (wParam == VK_F11 && state.previousWindowProc != nullptr)
            return CallWindowProcW(state.previousWindowProc, state.window, message, wParam, lParam);
        return 0;
    // Swallowed so that the game does not receive the releases and characters of input the movie
    // has taken.
    case WM_KEYUP:
    case WM_CHAR:
    case WM_LBUTTONUP:
        return 0;
    case WM_TIMER:
        // Only the movie's own timer does anything: the game stays paused while a movie plays.
        if (wParam == movieTimerId) {
            session.tick();
            // Every tick requests a repaint, whether or not the frame changed.
            InvalidateRect(state.window, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN: {
        RECT client{};
        GetClientRect(state.window, &client);
        session.clickInClient(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), client.right - client.left,
                              client.bottom - client.top);
        return 0;
    }
    default:
        return passOn(state, message, wParam, lParam);
    }
}

// Finds the state through the window property and keeps C++ exceptions from crossing the system's
// callback boundary.
LRESULT CALLBACK movieWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* state = static_cast<MovieWindowState*>(GetPropW(window, movieStateProperty));
    // Messages that arrive before WM_NCCREATE have no state yet and get the default handling.
    if (state == nullptr && message == WM_NCCREATE) {
        // A window of the movie's own: the state comes with its creation.
        state = static_cast<MovieWindowState*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        if (state != nullptr) {
            SetPropW(window, movieStateProperty, state);
            // Set here because further creation messages arrive before CreateWindowExW returns,
            // and passOn needs the handle.
            state->window = window;
        }
    }
    if (state == nullptr) return DefWindowProcW(window, message, wParam, lParam);
    try {
        return handleMovieMessage(*state, message, wParam, lParam);
    } catch (...) {
        // The first error is kept; a later one does not replace it.
        if (!state->capturedError) state->capturedError = std::current_exception();
        state->session.stop();
        return 0;
    }
}

void attachToGameWindow(MovieWindowState& state, HWND game) {
    if (!IsWindow(game) || GetPropW(game, movieStateProperty) != nullptr)
        throw std::runtime_error("invalid or busy game movie window");
    // The property goes on before the procedure is swapped, so the first message the new procedure
    // receives already finds its state.
    if (!SetPropW(game, movieStateProperty, &state)) throw std::runtime_error("cannot attach movie to game window");
    // SetWindowLongPtrW returns 0 on failure but also when the old value was 0. Clearing the last
    // error first lets the check below tell the two apart.
    SetLastError(0);
    const LONG_PTR previous =
        SetWindowLongPtrW(game, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&movieWindowProcedure));
    if (previous == 0 && GetLastError() != 0) {
        RemovePropW(game, movieStateProperty);
        throw std::runtime_error("cannot install game movie renderer");
    }
    state.window = game;
    state.previousWindowProc = reinterpret_cast<WNDPROC>(previous);
    state.session.setEmbedded();
}

void openOwnWindow(MovieWindowState& state) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &movieWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = movieWindowClass;
    // The class stays registered after a movie ends, so a second movie in the same process finds
    // it there and reuses it.
    if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        throw std::runtime_error("cannot register movie window");
    const HWND window = CreateWindowExW(0, movieWindowClass, movieWindowCaption, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                        CW_USEDEFAULT, 1040, 580, nullptr, nullptr, instance, &state);
    if (window == nullptr) throw std::runtime_error("cannot create movie window");
    state.window = window;
    ShowWindow(window, SW_SHOW);
}

// Gives the window back (or closes the movie's own) and the devices up. Safe to call when the
// window is already gone.
void detach(MovieWindowState& state) {
    if (state.window == nullptr || !IsWindow(state.window)) return;
    // The timer stops first, then the game's procedure returns, and only then does the property
    // go, so our procedure is not left on the game's window without its state.
    KillTimer(state.window, movieTimerId);
    if (state.previousWindowProc != nullptr)
        SetWindowLongPtrW(state.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state.previousWindowProc));
    RemovePropW(state.window, movieStateProperty);
    if (state.previousWindowProc != nullptr)
        InvalidateRect(state.window, nullptr, FALSE);
    else
        DestroyWindow(state.window);
}

} // namespace

MovieResult playMovie(const std::filesystem::path& path, const MovieRequest& request) {
    SteadyMovieClock clock;
    auto state = std::make_unique<MovieWindowState>(request, clock);
    // Loading comes before any window is touched, so a first movie that cannot be read throws with
    // the game window unchanged.
    state->session.start(path);
    if (request.gameWindow != nullptr)
        attachToGameWindow(*state, static_cast<HWND>(request.gameWindow));
    else
        openOwnWindow(*state);

    InvalidateRect(state->window, nullptr, FALSE);
    // Sends the paint at once, so the first frame shows without waiting for the timer.
    UpdateWindow(state->window);
    bool quit = false;
    WPARAM quitCode = 0;
    if (SetTimer(state->window, movieTimerId, 10, nullptr) == 0) {
        // Stored rather than thrown, so the window is still detached and the channels closed
        // below.
        state->capturedError = std::make_exception_ptr(std::runtime_error("cannot create movie timer"));
    } else {
        MSG message{};
        while (state->session.running()) {
            const BOOL got = GetMessageW(&message, nullptr, 0, 0);
            if (got == 0 || got == -1) {
                // The application is quitting: end the movie, and let the outer loop see the quit too.
                quit = got == 0;
                quitCode = message.wParam;
                try {
                    state->session.close();
                } catch (...) {
                    if (!state->capturedError) state->capturedError = std::current_exception();
                }
                break;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Runs before the rethrow below, so the window is given back even when play failed.
    detach(*state);
    state->session.finish();
    // This loop took WM_QUIT off the queue, so it is posted again with its exit code, ahead of a
    // rethrow that would skip it.
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    if (state->capturedError) std::rethrow_exception(state->capturedError);
    return state->session.result();
}

} // namespace vorn
