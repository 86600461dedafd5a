// Plays one movie through playMovie the way the game does, for the movie window's tests
// under Wine, and prints what came back.
//
//   movie_window_driver MOVIE MODE [ARG]
//
// Modes: "own" (a window of the movie's own), "attached" (inside a stand-in game window of
// 640 × 480), "escape" (attached, Escape pressed after 300 ms), "click X Y" (attached, a left
// click at client point X,Y after 300 ms), "capture FILE.png" (attached; the picture of the
// first complete frame that waits for a click written as FILE.png, then the verification click
// at movie point 100,100), "f11" (attached; F11, then the key A, then Escape), "quit"
// (attached; the quit message with code 7 after 300 ms), "busy" (a game window that already
// shows a movie).
//
// Prints "result completed=C skipped=S closed=X embedded=E movies=M frames=F hotspots=H
// markers=K sounds=N beds=B queued=Q", then "restored=0|1" (attached modes: the game window
// has its own procedure back and no movie property), "f11=N" (F11 presses the game window
// saw), "keys=N" (other key presses it saw), "escaped=0|1" (f11 mode: the movie ended only
// after its Escape was posted), "requit=N" (the quit code found again after the movie, -1
// when none); or "error: MESSAGE". Exit status 0 unless the driver itself failed.

#include "game/movie/movie_window_win32.hpp"

#include <windows.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

int f11Presses = 0;
int otherKeyPresses = 0;
// Set just before the f11 mode's Escape is posted: a movie that ended before it was ended by
// another key.
std::atomic<bool> escapePosted{false};

LRESULT CALLBACK gameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN) {
        ++(wParam == VK_F11 ? f11Presses : otherKeyPresses);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND createGameWindow() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &gameProcedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = L"VornMovieDriverGame";
    RegisterClassExW(&windowClass);
    RECT rect{0, 0, 640, 480};
    AdjustWindowRect(&rect, WS_OVERLAPPEDWINDOW, FALSE);
    const HWND window = CreateWindowExW(0, L"VornMovieDriverGame", L"movie driver", WS_OVERLAPPEDWINDOW, 0, 0,
                                        rect.right - rect.left, rect.bottom - rect.top, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    return window;
}

// Input from outside the movie's loop, as a user's would arrive.
void later(int milliseconds, std::function<void()> action) {
    std::thread([milliseconds, action] {
        Sleep(static_cast<DWORD>(milliseconds));
        action();
    }).detach();
}

void printResult(const vorn::MovieResult& r) {
    std::printf("result completed=%d skipped=%u closed=%d embedded=%d movies=%llu frames=%llu hotspots=%llu "
                "markers=%u sounds=%llu beds=%llu queued=%llu\n",
                r.completed ? 1 : 0, r.skipped, r.closed ? 1 : 0, r.embedded ? 1 : 0,
                static_cast<unsigned long long>(r.moviesLoaded), static_cast<unsigned long long>(r.frameChanges),
                static_cast<unsigned long long>(r.hotspotClicks), r.markers,
                static_cast<unsigned long long>(r.frameSoundsStarted),
                static_cast<unsigned long long>(r.soundBedsStarted), static_cast<unsigned long long>(r.samplesQueued));
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: movie_window_driver MOVIE MODE [ARG]\n");
        return 2;
    }
    const std::filesystem::path movie = argv[1];
    const std::wstring mode = argv[2];
    const DWORD mainThread = GetCurrentThreadId();
    vorn::MovieRequest request;
    HWND game = nullptr;
    if (mode != L"own") {
        game = createGameWindow();
        request.gameWindow = game;
    }
    bool captured = false;
    if (mode == L"escape") {
        later(300, [game] { PostMessageW(game, WM_KEYDOWN, VK_ESCAPE, 0); });
    } else if (mode == L"click" && argc >= 5) {
        const int x = _wtoi(argv[3]), y = _wtoi(argv[4]);
        later(300, [game, x, y] { PostMessageW(game, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); });
    } else if (mode == L"capture" && argc >= 4) {
        const std::string file = std::filesystem::path(argv[3]).string();
        request.capture = [file, &captured](const std::vector<std::uint32_t>& pixels, std::int32_t width,
                                            std::int32_t height) {
            std::vector<std::uint8_t> rgb;
            rgb.reserve(pixels.size() * 3);
            for (const std::uint32_t pixel : pixels) {
                rgb.push_back(static_cast<std::uint8_t>(pixel >> 16));
                rgb.push_back(static_cast<std::uint8_t>(pixel >> 8));
                rgb.push_back(static_cast<std::uint8_t>(pixel));
            }
            stbi_write_png(file.c_str(), width, height, 3, rgb.data(), width * 3);
            captured = true;
        };
        request.automaticClick = [&captured](std::int32_t, std::int32_t) -> std::optional<vorn::MoviePoint> {
            if (!captured) return std::nullopt;
            return vorn::MoviePoint{100, 100};
        };
    } else if (mode == L"f11") {
        later(200, [game] { PostMessageW(game, WM_KEYDOWN, VK_F11, 0); });
        later(400, [game] { PostMessageW(game, WM_KEYDOWN, 'A', 0); });
        later(600, [game] {
            escapePosted = true;
            PostMessageW(game, WM_KEYDOWN, VK_ESCAPE, 0);
        });
    } else if (mode == L"quit") {
        later(300, [mainThread] { PostThreadMessageW(mainThread, WM_QUIT, 7, 0); });
    } else if (mode == L"busy") {
        SetPropW(game, L"VornNativeMovieState", reinterpret_cast<HANDLE>(1));
    } else if (mode != L"own" && mode != L"attached") {
        std::fprintf(stderr, "unknown mode\n");
        return 2;
    }
    try {
        printResult(vorn::playMovie(movie, request));
    } catch (const std::exception& error) {
        std::printf("error: %s\n", error.what());
    }
    if (game != nullptr) {
        const bool ownProcedure =
            GetWindowLongPtrW(game, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&gameProcedure);
        const bool busy = mode == L"busy";
        const bool propertyRight = (GetPropW(game, L"VornNativeMovieState") != nullptr) == busy;
        std::printf("restored=%d\n", ownProcedure && propertyRight ? 1 : 0);
    }
    std::printf("f11=%d\n", f11Presses);
    std::printf("keys=%d\n", otherKeyPresses);
    if (mode == L"f11") std::printf("escaped=%d\n", escapePosted ? 1 : 0);
    // Only the quit message is looked for: the game window was invalidated when the movie gave
    // it back, and its paint message stays in the queue until the window paints, so a loop
    // that removed every message without dispatching would never end.
    MSG message{};
    int requit = -1;
    if (PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) requit = static_cast<int>(message.wParam);
    std::printf("requit=%d\n", requit);
    std::fflush(stdout);
    if (game != nullptr) {
        RemovePropW(game, L"VornNativeMovieState");
        DestroyWindow(game);
    }
    return 0;
}
