/*
 * Runs a nested message loop that plays a movie, and the movies it leads on to, in the game's own
 * window. The constructor loads the first movie, then `run` registers this object with the window
 * and pumps messages until `running_` turns false. Window messages reach `handle`, where timer
 * messages advance the player, paint messages draw its current image, and input either clicks a
 * hotspot or skips. Sounds and markers the player raises are collected by `processEvents` after
 * each step that may produce them. An exception met while handling a message is kept in `error_`
 * and rethrown by `run`.
 */
#include "game/app/window_movie_win32.hpp"

#include "game/app/game_viewport.hpp"
#include "game/app/game_window_win32.hpp"
#include "game/movie/movie_sounds.hpp"

#include <windowsx.h>

namespace vorn {

WindowMovie::WindowMovie(GameWindow& window, const std::filesystem::path& path, std::uint8_t volume,
                         bool integerScaling)
    : window_(window), volume_(volume), integerScaling_(integerScaling) {
    // Both counters must be read before `load`, which calls `clock()`: that subtracts `start_` and
    // divides by `frequency_`.
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
    load(path, 0, 0);
}

std::uint64_t WindowMovie::clock() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    // Elapsed time in sixtieths of a second. At 10,000,000 counts per second, 2,500,000 counts
    // give 2,500,000 * 60 / 10,000,000 = 15; dividing first would give 0.
    return static_cast<std::uint64_t>((now.QuadPart - start_.QuadPart) * 60 / frequency_.QuadPart);
}

void WindowMovie::load(const std::filesystem::path& path, std::uint64_t segment, std::uint64_t frame) {
    currentPath_ = path;
    // Loading into a local first leaves the current movie and player intact if `loadMovie` throws.
    // The player is built on `*movie_`, so the old one is destroyed before the movie under it is
    // replaced.
    auto movie = std::make_unique<Movie>(loadMovie(path));
    player_.reset();
    movie_ = std::move(movie);
    player_ = std::make_unique<MoviePlayer>(*movie_);
    player_->resume(clock(), segment, frame);
    ++outcome_.moviesPlayed;
    ++outcome_.frames;
    processEvents();
}

MovieOutcome WindowMovie::run() {
    const HWND window = window_.handle();
    window_.movie_ = this;
    InvalidateRect(window, nullptr, FALSE);
    // Paints the first frame at once instead of waiting for the loop. If that paint fails,
    // `handle` has already cleared `running_`, so the loop is not entered and the error is raised
    // at the end.
    UpdateWindow(window);
    bool quit = false;
    WPARAM quitCode = 0;
    if (SetTimer(window, movieTimer, 10, nullptr) == 0) {
        window_.movie_ = nullptr;
        throw std::runtime_error("cannot create movie timer");
    }
    MSG message;
    while (running_) {
        // `GetMessageW` returns 0 for WM_QUIT, which this loop thereby consumes; it is posted
        // again below so that the loop outside ends too.
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            quit = true;
            quitCode = message.wParam;
            outcome_.windowClosing = true;
            skip();
            break;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The window may have been destroyed while messages were dispatched. Only a live one has its
    // timer stopped and is asked to repaint, which replaces the last movie frame.
    if (IsWindow(window)) {
        KillTimer(window, movieTimer);
        InvalidateRect(window, nullptr, FALSE);
    } else {
        outcome_.windowLost = true;
    }
    // Giving the window back comes before the rethrow, otherwise it would keep pointing at a movie
    // that is going away.
    window_.movie_ = nullptr;
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    if (error_) std::rethrow_exception(error_);
    return outcome_;
}

void WindowMovie::skip() {
    player_->skip();
    processEvents();
    running_ = false;
}

void WindowMovie::processEvents() {
    // Markers are merged rather than assigned, since `load` replaces the player and the outcome
    // covers the whole chain of movies.
    outcome_.markers |= player_->markers();
    Mixer& mixer = window_.app_.mixer();
    for (const MovieEvent& event : player_->takeEvents()) {
        if (event.kind == MovieEvent::playSound) {
            std::vector<SoundClip> clips = decodeMovieEventSounds(*movie_, event);
            if (!clips.empty()) mixer.playVoice(std::move(clips.front()), volume_);
        } else if (event.kind == MovieEvent::stopAudio) {
            mixer.stopVoice();
        }
    }
}

void WindowMovie::tick() {
    // The position is noted before a scripted click, so a jump made by that click counts as a new
    // frame as well.
    const std::uint64_t segment = player_->segment(), frame = player_->frame();
    if (window_.movieClicks_ && player_->acceptsClicks() && !player_->hotspots().empty())
        if (const std::optional<GamePoint> point = window_.movieClicks_()) clickAtGamePoint(*point);
    player_->tick(clock(), window_.app_.mixer().voicePlaying());
    processEvents();
    if (player_->segment() != segment || player_->frame() != frame) ++outcome_.frames;
    if (player_->finished()) {
        // `callStack_` outlives each player, so return points carry over from one movie to the
        // next. Without a next movie the loop ends.
        if (const std::optional<MovieDestination> next = player_->nextMovie(callStack_, currentPath_))
            load(next->path, next->segment, next->frame);
        else
            running_ = false;
    }
    InvalidateRect(window_.handle(), nullptr, FALSE);
}

void WindowMovie::clickAtGamePoint(GamePoint point) {
    // Scales from game frame to movie pixels: in a movie twice as wide as the game frame, x = 100
    // becomes 200. The product is formed in 64 bits.
    const std::int64_t x = static_cast<std::int64_t>(point.x) * player_->width() / gameFrameWidth;
    const std::int64_t y = static_cast<std::int64_t>(point.y) * player_->height() / gameFrameHeight;
    if (player_->click(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), clock())) {
        ++outcome_.hotspotClicks;
        processEvents();
    }
}

void WindowMovie::paint() {
    const HWND window = window_.handle();
    PAINTSTRUCT paintStruct;
    const HDC target = BeginPaint(window, &paintStruct);
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    if (width > 0 && height > 0) {
        const HDC back = CreateCompatibleDC(target);
        // Made from `target`, because a new memory DC holds a monochrome bitmap and a bitmap
        // compatible with it would be monochrome too.
        const HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
        if (back == nullptr || bitmap == nullptr) {
            if (bitmap != nullptr) DeleteObject(bitmap);
            if (back != nullptr) DeleteDC(back);
            EndPaint(window, &paintStruct);
            throw std::runtime_error(back == nullptr ? "cannot create window back buffer DC"
                                                     : "cannot allocate window back buffer");
        }
        const HGDIOBJ previous = SelectObject(back, bitmap);
        FillRect(back, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        const std::vector<std::uint32_t>& image = player_->image();
        const int movieWidth = player_->width(), movieHeight = player_->height();
        const PresentRect fit = fitRect(width, height, movieWidth, movieHeight, integerScaling_);
        if (!image.empty() && fit.right > fit.left) {
            BITMAPINFO info{};
            info.bmiHeader.biSize = sizeof(info.bmiHeader);
            info.bmiHeader.biWidth = movieWidth;
            // A negative height marks the rows as stored top to bottom; a positive one would show
            // the picture upside down.
            info.bmiHeader.biHeight = -movieHeight;
            info.bmiHeader.biPlanes = 1;
            info.bmiHeader.biBitCount = 32;
            info.bmiHeader.biCompression = BI_RGB;
            SetStretchBltMode(back, COLORONCOLOR);
            StretchDIBits(back, fit.left, fit.top, fit.right - fit.left, fit.bottom - fit.top, 0, 0, movieWidth,
                          movieHeight, image.data(), &info, DIB_RGB_COLORS, SRCCOPY);
        }
        BitBlt(target, 0, 0, width, height, back, 0, 0, SRCCOPY);
        // A bitmap cannot be deleted while selected into a DC, so the previous one goes back
        // first.
        SelectObject(back, previous);
        DeleteObject(bitmap);
        DeleteDC(back);
        ++outcome_.paints;
        if (player_->acceptsClicks()) ++outcome_.waitingPaints;
    }
    EndPaint(window, &paintStruct);
}

bool WindowMovie::handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    try {
        switch (message) {
        case WM_PAINT:
            paint();
            return true;
        case WM_CLOSE:
            // The close request is answered here and the window stays open; `windowClosing` passes
            // the request on to the caller of `run`.
            outcome_.windowClosing = true;
            skip();
            return true;
        case WM_ERASEBKGND:
            // Claims the background as erased, since `paint` covers the whole client area itself;
            // this avoids flicker.
            result = 1;
            return true;
        case WM_SETCURSOR:
            if (LOWORD(lParam) != HTCLIENT) return false;
            SetCursor(LoadCursorW(nullptr, IDC_ARROW));
            result = 1;
            return true;
        case WM_KEYDOWN:
            if (wParam == VK_F11) return false; // full screen stays the game window's
            if (wParam == VK_ESCAPE || wParam == VK_SPACE) {
                outcome_.skipped = true;
                skip();
            }
            return true;
        case WM_KEYUP:
        case WM_CHAR:
        case WM_LBUTTONUP:
            return true;
        case WM_TIMER:
            if (wParam == movieTimer) tick();
            return true; // the game is paused while a movie plays
        case WM_LBUTTONDOWN: {
            if (player_->hotspots().empty()) {
                outcome_.skipped = true;
                skip();
                return true;
            }
            RECT client{};
            GetClientRect(window_.handle(), &client);
            const PresentRect fit =
                fitRect(client.right, client.bottom, player_->width(), player_->height(), integerScaling_);
            const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
            // Clicks on the black bars are swallowed without skipping. The right and bottom edges
            // are exclusive, which keeps the scaled point below the movie's width and height.
            if (fit.right <= fit.left || x < fit.left || x >= fit.right || y < fit.top || y >= fit.bottom) return true;
            // With the picture from 100 to 740 and a movie 320 wide, x = 420 gives (420 - 100) *
            // 320 / 640 = 160.
            const std::int64_t movieX = static_cast<std::int64_t>(x - fit.left) * player_->width() / (fit.right - fit.left);
            const std::int64_t movieY =
                static_cast<std::int64_t>(player_->height()) * (y - fit.top) / (fit.bottom - fit.top);
            if (player_->click(static_cast<std::int32_t>(movieX), static_cast<std::int32_t>(movieY), clock())) {
                ++outcome_.hotspotClicks;
                processEvents();
            }
            return true;
        }
        default:
            return false;
        }
    } catch (...) {
        // The first error is kept, as later ones may only follow from it. Nothing is thrown out
        // through the window procedure.
        if (!error_) error_ = std::current_exception();
        running_ = false;
        return true;
    }
}

} // namespace vorn
