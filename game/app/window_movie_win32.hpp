#pragma once
// A movie played inside the game window: a modal loop on the window's thread, a 10 ms timer
// driving the movie player, the picture scaled into the client area, clicks to hotspots, and
// Space, Escape or a click on a frame without hotspots to skip. While it plays the game
// window's procedure hands its messages here first.
//
// Frame sounds play on the game mixer's speech channel and sound beds are not played; the
// movie window with audio devices of its own replaces this.

#include "game/app/application_window.hpp"
#include "game/app/game_viewport.hpp"
#include "game/formats/movie_file.hpp"
#include "game/movie/movie_player.hpp"

#include <windows.h>

#include <exception>
#include <filesystem>
#include <memory>
#include <vector>

namespace vorn {

class GameWindow;

class WindowMovie {
public:
    static constexpr UINT_PTR movieTimer = 53335;

    // Loads the movie; its errors propagate.
    WindowMovie(GameWindow& window, const std::filesystem::path& path, std::uint8_t volume, bool integerScaling);
    // Plays to the end, a skip or the window's close; the first error met is raised after the
    // window is given back.
    MovieOutcome run();
    // True when the message was the movie's; `result` is then the answer.
    bool handle(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    void load(const std::filesystem::path& path, std::uint64_t segment, std::uint64_t frame);
    std::uint64_t clock() const;
    void tick();
    void paint();
    void skip();
    void processEvents();
    void clickAtGamePoint(GamePoint point);

    GameWindow& window_;
    std::uint8_t volume_;
    bool integerScaling_;
    LARGE_INTEGER start_{};
    LARGE_INTEGER frequency_{};
    std::filesystem::path currentPath_;
    std::unique_ptr<Movie> movie_;
    std::unique_ptr<MoviePlayer> player_;
    std::vector<MovieReturnPoint> callStack_;
    bool running_ = true;
    MovieOutcome outcome_;
    std::exception_ptr error_;
};

} // namespace vorn
