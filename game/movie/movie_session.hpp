#pragma once
// One playMovie call without its window: the movie and its player driven from timer ticks,
// chained and called movies followed, the player's audio events played on two channels
// (frame and hotspot sounds; the looping sound bed), skips, closes and clicks turned into
// their effect on play, and the summary the application answers the script with.
//
//   MovieSession session(request, clock, opener);
//   session.start(path);                        // the first movie; its errors propagate
//   while (session.running()) {
//       each 10 ms:      session.tick();
//       Space, Escape:   session.skipByPlayer();
//       close request:   session.close();
//       left button:     session.clickInClient(x, y, clientWidth, clientHeight);
//       after a paint:   session.painted();
//   }
//   session.finish();                           // closes both channels
//   return session.result();
//
// The movie window (movie_window_win32.cpp) is the one real driver; tests drive it directly.

#include "game/formats/movie_file.hpp"
#include "game/movie/movie_audio_channel.hpp"
#include "game/movie/movie_clock.hpp"
#include "game/movie/movie_player.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vorn {

// A point in movie pixels.
struct MoviePoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

struct MovieRequest {
    void* gameWindow = nullptr; // the game window's handle to play inside; none opens a window of its own
    bool followChains = true;   // play chained and called movies
    bool integerScaling = false;
    std::uint8_t volume = 255; // 255 leaves samples as they are

    // Used by the verification modes only; off in normal play.
    std::uint64_t frameLimit = 0; // play ends once this many frame changes were shown (0: no limit)
    // Asked on every tick while the frame waits for a click: where to click, in movie pixels,
    // for a movie of that size.
    std::function<std::optional<MoviePoint>(std::int32_t width, std::int32_t height)> automaticClick;
    // Given the window's picture (client width × height, 0x00RRGGBB, top row first) once, at
    // the first paint of a frame that waits for a click once its transition is over (its hold
    // time has passed), so the picture does not depend on the timer's pace.
    std::function<void(const std::vector<std::uint32_t>& pixels, std::int32_t width, std::int32_t height)> capture;
};

struct MovieResult {
    std::uint32_t markers = 0; // bits 0 and 1: the player's markers over every movie played
    bool embedded = false;     // played inside the game window
    bool completed = false;    // play ran out of movies by itself
    std::uint32_t skipped = 0; // 1 when the player skipped with a key or a click
    bool closed = false;       // the window was asked to close (or the application to quit)
    std::uint64_t moviesLoaded = 0;
    std::uint64_t frameChanges = 0;
    std::uint64_t paints = 0;
    std::uint64_t frameSoundsStarted = 0;
    std::uint64_t soundBedsStarted = 0;
    std::uint64_t hotspotClicks = 0;
    std::uint64_t waitingPaints = 0; // paints while the frame accepted clicks
    std::uint64_t samplesQueued = 0;
    std::uint64_t samplesPlayed = 0;
};

class MovieSession {
public:
    MovieSession(MovieRequest request, MovieClock& clock, const MovieAudioOpener& opener);
    ~MovieSession();
    MovieSession(const MovieSession&) = delete;
    MovieSession& operator=(const MovieSession&) = delete;

    // Loads the first movie and starts it at its beginning.
    void start(const std::filesystem::path& path);

    bool running() const { return running_; }
    // The timer: advances play, follows chains and calls, ends play when nothing follows.
    void tick();
    // Space or Escape, or a click on a frame without hotspots: skips this and every following movie.
    void skipByPlayer();
    // The window was asked to close, or the application to quit.
    void close();
    // A left-button press at a client point of a client area of that size: a skip on a frame
    // without hotspots, else a click on the hotspot under it (ignored outside the picture).
    void clickInClient(std::int32_t x, std::int32_t y, std::int32_t clientWidth, std::int32_t clientHeight);
    // A paint showed the current image. True once: when the verification capture is due.
    bool painted();
    // An error ended play.
    void stop() { running_ = false; }
    // Closes both channels, counting what they played.
    void finish();

    const MoviePlayer& player() const { return *player_; }
    const MovieRequest& request() const { return request_; }
    const MovieResult& result() const { return result_; }
    void setEmbedded() { result_.embedded = true; }

private:
    void load(const std::filesystem::path& path, std::uint64_t segment, std::uint64_t frame);
    void skipPlayer();
    void processEvents();
    void countAndClose();

    MovieRequest request_;
    MovieClock& clock_;
    MovieResult result_;
    std::filesystem::path currentPath_;
    std::unique_ptr<Movie> movie_;
    std::unique_ptr<MoviePlayer> player_;
    std::vector<MovieReturnPoint> callStack_;
    MovieAudioChannel soundChannel_;
    MovieAudioChannel bedChannel_;
    bool running_ = true;
    bool captured_ = false;
    std::uint64_t frameShownAt_ = 0; // clock of the last frame change
};

} // namespace vorn
