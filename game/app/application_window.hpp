#pragma once
// What the Application asks of its game window. On Windows it is the "VornNativeGame" window
// (game_window_win32.cpp); tests give a fake. Everything here runs on the window's thread.

#include <cstdint>
#include <filesystem>
#include <string>

namespace vorn {

// What a movie shown in the game window did.
struct MovieOutcome {
    bool windowClosing = false; // the window was asked to close while the movie played
    bool windowLost = false;    // the game window or its procedure did not survive the movie
    std::uint32_t markers = 0;  // the player's marker bits over every movie played: the script's answer
    bool skipped = false;
    bool embedded = true;
    std::uint64_t frames = 0;        // frame changes
    std::uint64_t moviesPlayed = 0;  // movies loaded
    std::uint64_t paints = 0;
    std::uint64_t hotspotClicks = 0;
    std::uint64_t waitingPaints = 0; // paints while the frame waited for a click
};

class ApplicationWindow {
public:
    virtual ~ApplicationWindow() = default;

    virtual void invalidate() = 0;
    virtual void postClose() = 0;
    // 8-bit text, shown through code page 1252.
    virtual void setCaption(const std::string& text) = 0;
    // A modal box owned by the window, caption "Vorn": Yes and No with the question icon when
    // `yesNo`, else OK; or the error icon with OK when `error`. True when Yes was chosen.
    virtual bool messageBox(const std::string& text, bool yesNo, bool error) = 0;
    // Makes the original cursor of that name current (its errors propagate) and shows it at
    // once when the pointer is inside the viewport.
    virtual void selectCursor(const std::string& name) = 0;
    // The save or open picker; the chosen path as UTF-8, empty when cancelled.
    virtual std::string pickCheckpointPath(bool save) = 0;
    // Drops the key-down, character and left-button-down messages still queued for the window.
    virtual void removeQueuedInput() = 0;
    // Plays a movie inside the game window until it ends, is skipped or the window closes.
    virtual MovieOutcome playMovie(const std::filesystem::path& path, std::uint8_t volume, bool integerScaling) = 0;
    virtual void captureMouse(bool capture) = 0;
    virtual void toggleFullscreen() = 0;
};

} // namespace vorn
