#pragma once
// The game window "VornNativeGame": its class, procedure, painting and the services the
// Application asks of it (boxes, cursors, pickers, full screen, movies).
//
// Implements (ApplicationWindow):
//  [x] window class, creation centred in the work area of the monitor under the pointer
//  [x] procedure: size, focus, paint, close, erase, cursor, timer, keys, mouse, DPI change
//  [x] painting: the faded picture on the drawing surface, world texts and dialogue overlays,
//      then the GPU presenter or GDI into the letterboxed client area
//  [x] Alt+Enter and F11 full screen, restoring the exact windowed rectangle
//  [x] original cursors from the game's "mb.exe"
//  [x] save and open pickers in the "saves" folder beside the settings file
//  [x] movies played inside the window with their own modal loop (game/movie/movie_window_win32.cpp)
//  [x] verification captures of the painted surface

#include "game/app/application.hpp"
#include "game/app/game_viewport.hpp"
#include "game/app/original_cursors_win32.hpp"
#include "game/app/paint_surface_win32.hpp"
#include "game/present/presentation_path.hpp"

#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class GameWindow final : public ApplicationWindow {
public:
    static constexpr UINT_PTR updateTimer = 1;

    // Registers the class once and creates the window (client `width` × `height`) centred in
    // the work area of the monitor nearest the pointer. "cannot create game window".
    GameWindow(Application& app, OriginalCursorSet& cursors, std::filesystem::path savesFolder, std::int32_t width,
               std::int32_t height, bool verification);
    ~GameWindow() override;
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    HWND handle() const { return window_; }
    RECT windowRect() const;
    bool fullscreen() const { return fullscreen_; }

    // ApplicationWindow
    void invalidate() override;
    void postClose() override;
    void setCaption(const std::string& text) override;
    bool messageBox(const std::string& text, bool yesNo, bool error) override;
    void selectCursor(const std::string& name) override;
    std::string pickCheckpointPath(bool save) override;
    void removeQueuedInput() override;
    MovieOutcome playMovie(const std::filesystem::path& path, std::uint8_t volume, bool integerScaling) override;
    void captureMouse(bool capture) override;
    void toggleFullscreen() override;

    // Paints now into a capture of the drawing surface (512 × 384, 0x00RRGGBB) for the
    // verification modes.
    std::vector<std::uint32_t> captureSurface();
    std::uint64_t paints() const { return paints_; }
    std::uint64_t gpuPaints() const { return gpuPaints_; }
    // Called after every update tick (verification modes hook in here).
    void setTickObserver(std::function<void()> observer) { tickObserver_ = std::move(observer); }
    // Asked on every movie tick while a movie frame waits for a click: the game point to click,
    // if any (verification modes give their steps' clicks here).
    void setMovieClickSource(std::function<std::optional<GamePoint>()> source) { movieClicks_ = std::move(source); }

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool acceptsInput(UINT message, WPARAM wParam, LPARAM lParam) const;
    void paint();
    void composeSurface();
    void clientSize(std::int32_t& width, std::int32_t& height) const;

    Application& app_;
    OriginalCursorSet& cursors_;
    std::filesystem::path savesFolder_;
    bool verification_;
    HWND window_ = nullptr;
    HCURSOR cursor_ = nullptr;
    bool fullscreen_ = false;
    RECT restoredRect_{};
    bool tracking_ = false;
    std::unique_ptr<GdiPaintSurface> surface_;
    PresentationPath presentation_;
    std::vector<std::uint32_t> faded_, overlay_;
    std::uint64_t paints_ = 0;
    std::uint64_t gpuPaints_ = 0;
    std::function<void()> tickObserver_;
    std::function<std::optional<GamePoint>()> movieClicks_;
};

} // namespace vorn
