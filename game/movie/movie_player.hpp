#pragma once
// MoviePlayer: runs one loaded Movie on a clock of 1/60-second ticks, with no window or
// device of its own. The movie window drives it:
//
//   MoviePlayer player(movie);            // finished until resume
//   player.resume(clock, 0, 0);
//   each timer tick:  player.tick(clock, frameSoundPlaying); play player.takeEvents();
//                     show player.image() (width() × height(), 0x00RRGGBB, top row first)
//   each click:       player.click(x, y, clock) with x, y in movie pixels
//   when finished():  player.nextMovie(callStack, currentPath) says what plays next
//
// Frames hold for movieHoldTime ticks (longer while their own sound plays, or forever while
// they wait for a hotspot click). Transitions 0 to 12 wipe, slide or open the new picture in
// over the hold time; 16 cuts; 17 and 18 cut and fade the palette to or from black. A click
// on a hotspot takes effect on the first tick at which the frame may end.
//
// Clocks may not go back: "movie clock moved backwards" (tick), "movie click clock moved
// backwards" (click); a rejected clock changes nothing. Other failures: "movie has no
// segments", "movie resume segment out of range", "movie resume frame out of range",
// "movie navigation before completion", "invalid chained movie name", "movie call stack
// exceeds five entries", and the frame-stream errors of a picture that does not decode.

#include "game/formats/frame_buffer.hpp"
#include "game/formats/movie_file.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct MovieEvent {
    enum Kind : std::int32_t { playSound = 0, startBed = 1, stopAudio = 2 };
    Kind kind = playSound;
    std::vector<std::uint32_t> containers; // sound containers of the movie file, in play order
    std::uint64_t bedLoopStart = 0;        // startBed only: where the bed restarts after its end
};

struct MovieReturnPoint {
    std::filesystem::path path;
    std::uint64_t segment = 0;
    std::uint64_t frame = 0;
};

// Where play goes after a movie: a file at a segment and frame.
struct MovieDestination {
    std::filesystem::path path;
    std::uint64_t segment = 0;
    std::uint64_t frame = 0;
};

// A called movie may call others; the caller chain is capped so a loop of calls ends.
inline constexpr std::size_t movieCallStackLimit = 5;

class MoviePlayer {
public:
    explicit MoviePlayer(const Movie& movie); // the movie must outlive the player

    void resume(std::uint64_t clock, std::uint64_t segment, std::uint64_t frame);
    bool tick(std::uint64_t clock, bool frameSoundPlaying);
    bool click(std::int32_t x, std::int32_t y, std::uint64_t clock);
    void skip();

    bool acceptsClicks() const;
    std::vector<MovieEvent> takeEvents();

    const std::vector<std::uint32_t>& image() const { return image_; }
    std::int32_t width() const { return currentSegment().width; }
    std::int32_t height() const { return currentSegment().height; }
    const std::vector<MovieHotspot>& hotspots() const { return currentFrame().hotspots; }
    std::uint32_t markers() const { return markers_; }
    std::uint64_t segment() const { return segment_; }
    std::uint64_t frame() const { return frame_; }
    bool finished() const { return finished_; }

    // The canvas in palette indices and the palette in use (for tests and debugging tools).
    const std::vector<std::uint8_t>& canvas() const { return canvas_; }
    const std::array<MovieColour, 256>& palette() const { return palette_; }

    std::optional<MovieDestination> nextMovie(std::vector<MovieReturnPoint>& callStack,
                                              const std::filesystem::path& currentPath) const;

private:
    const MovieSegment& currentSegment() const { return movie_.segments[segment_]; }
    const MovieFrame& currentFrame() const { return currentSegment().frames[frame_]; }
    std::int32_t holdTime() const { return movieHoldTime(currentSegment(), currentFrame()); }

    void startSegment(std::uint64_t clock, std::uint64_t startFrame);
    void startFrame(std::uint64_t clock);
    void decodePicture();
    void render(std::uint64_t clock);
    void fadePalette(std::uint64_t clock);
    void rebuildImage();
    void actOnHotspot(const MovieHotspot& hotspot, std::uint64_t clock);
    void endOfFrame(std::uint64_t clock);
    void requestChain(std::int32_t action, std::int32_t targetFrame, const std::string& target);
    void finish();

    const Movie& movie_;
    std::uint64_t segment_ = 0;
    std::uint64_t frame_ = 0;
    bool finished_ = true;
    bool palettePending_ = true;
    bool returnRequested_ = false;
    bool callRequested_ = false;
    std::int32_t chainFrame_ = 0;
    std::uint32_t markers_ = 0;
    std::uint64_t frameStart_ = 0;
    std::uint64_t lastClock_ = 0;
    std::uint64_t step_ = 0;
    FrameBuffer picture_;
    std::vector<std::uint8_t> canvas_;
    std::array<MovieColour, 256> palette_{};
    std::vector<std::uint32_t> image_;
    std::vector<MovieEvent> events_;
    std::string chainTarget_;
    std::optional<MovieHotspot> pendingClick_;
};

} // namespace vorn
