/*
 * Plays a movie as a state machine over segment_ and frame_, advanced by tick. startSegment sets
 * up the canvas and the sound bed, and startFrame decodes the picture, queues its sound and
 * renders it. Each tick then redraws the frame until its hold is over, when a stored click or the
 * frame's own action chooses what follows. Sounds are only queued in events_, for the caller to
 * drain with takeEvents. Play ends through finish, after which nextMovie turns the chain and
 * return fields into a destination.
 */
#include "game/movie/movie_player.hpp"

#include "game/formats/frame_stream.hpp"
#include "game/movie/movie_navigation.hpp"
#include "game/movie/movie_transition.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// In a segment of 12 frames, 40 becomes 11 and -1 becomes 0. The segment must have at least one
// frame, since std::clamp needs an upper bound not below the lower one.
std::int32_t clampFrame(std::int32_t index, const MovieSegment& segment) {
    const auto last = static_cast<std::int32_t>(segment.frames.size()) - 1;
    return std::clamp(index, 0, last);
}

bool hasFlag(const MovieFrame& frame, std::int32_t flag) { return (frame.flags & flag) != 0; }

constexpr std::int32_t transitionCut = 16;
constexpr std::int32_t transitionFadeToBlack = 17;
constexpr std::int32_t transitionFadeFromBlack = 18;

} // namespace

MoviePlayer::MoviePlayer(const Movie& movie) : movie_(movie) {
    if (movie.segments.empty()) fail("movie has no segments");
}

// Both range checks come before any assignment, so a rejected position leaves the player as it
// was. markers_ is not cleared, so its bits carry over from earlier play.
void MoviePlayer::resume(std::uint64_t clock, std::uint64_t segment, std::uint64_t frame) {
    if (segment >= movie_.segments.size()) fail("movie resume segment out of range");
    if (frame >= movie_.segments[segment].frames.size()) fail("movie resume frame out of range");
    segment_ = segment;
    frame_ = 0;
    finished_ = false;
    returnRequested_ = false;
    callRequested_ = false;
    chainFrame_ = 0;
    chainTarget_.clear();
    events_.clear();
    lastClock_ = clock;
    startSegment(clock, frame);
}

void MoviePlayer::startSegment(std::uint64_t clock, std::uint64_t startFrame) {
    const MovieSegment& segment = currentSegment();
    frame_ = 0;
    palettePending_ = true;
    picture_.clear();
    canvas_.assign(static_cast<std::size_t>(segment.width) * static_cast<std::size_t>(segment.height), 0);
    // The window paints width × height pixels of the image; keep it that size even when a
    // picture of the new segment fails to decode before the first render.
    if (!image_.empty()) image_.assign(canvas_.size(), 0);
    // Frames before the start are drawn as they look once finished: no sounds, no palette.
    for (std::uint64_t i = 0; i < startFrame; ++i) {
        frame_ = i;
        decodePicture();
        frameStart_ = clock;
        const std::int32_t hold = holdTime();
        // Passing the whole hold as the elapsed time draws the transition's end state. Each
        // earlier frame has to be drawn because later pictures and partial transitions build on
        // what is already there.
        step_ = drawMovieTransition(picture_, {canvas_.data(), segment.width, segment.height}, currentFrame(), hold,
                                    static_cast<std::uint64_t>(hold), 0);
    }
    frame_ = startFrame;
    if (segment.hasBed) events_.push_back({MovieEvent::startBed, segment.bedPlaylist, segment.bedLoopStart});
    this->startFrame(clock);
}

void MoviePlayer::startFrame(std::uint64_t clock) {
    const MovieSegment& segment = currentSegment();
    const MovieFrame& frame = currentFrame();
    const auto index = static_cast<std::int64_t>(frame_);
    // The comparison is signed, so a negative marker matches no frame. A bit stays set once its
    // frame has been entered.
    if (index == segment.marker1) markers_ |= 1u;
    if (index == segment.marker2) markers_ |= 2u;
    frameStart_ = clock;
    step_ = 0;
    pendingClick_.reset();
    decodePicture();
    // The segment's palette is loaded by its first frame that does not fade. Until then
    // palettePending_ stays set, so a segment opening with a fade gets its full palette at the
    // next cut or wipe.
    if (frame.transition <= transitionCut && palettePending_) {
        palette_ = segment.palette;
        palettePending_ = false;
    }
    if (frame.sound != 0) events_.push_back({MovieEvent::playSound, {frame.sound}, 0});
    render(clock);
}

// Pictures decode over the previous one, so a frame that does not use its picture leaves
// the buffer for the next frame to build on.
void MoviePlayer::decodePicture() {
    const MovieFrame& frame = currentFrame();
    if (!frame.update.empty()) decodeFrame(picture_, movie_.containers.record(frame.picture));
}

bool MoviePlayer::tick(std::uint64_t clock, bool frameSoundPlaying) {
    if (clock < lastClock_) fail("movie clock moved backwards");
    lastClock_ = clock;
    if (finished_) return false;
    // Rendering comes before the end test, so a late tick still draws the transition's final state
    // before moving on. With a hold of 10 from clock 100, tick 109 keeps the frame and tick 110
    // may end it.
    render(clock);
    const MovieFrame& frame = currentFrame();
    if (clock - frameStart_ < static_cast<std::uint64_t>(holdTime()) ||
        (hasFlag(frame, movieWaitForSound) && frameSoundPlaying))
        return true;
    if (pendingClick_) {
        // Copied because startFrame, reached through actOnHotspot, also resets pendingClick_.
        const MovieHotspot hotspot = *pendingClick_;
        pendingClick_.reset();
        actOnHotspot(hotspot, clock);
        return true;
    }
    if (!frame.hotspots.empty() && !hasFlag(frame, movieEndDespiteHotspots) && !hasFlag(frame, movieRunOn))
        return true; // waits for a click
    endOfFrame(clock);
    return true;
}

void MoviePlayer::actOnHotspot(const MovieHotspot& hotspot, std::uint64_t clock) {
    switch (hotspot.action) {
    case movieGoToFrame: {
        const auto target = static_cast<std::uint64_t>(clampFrame(hotspot.targetFrame, currentSegment()));
        // A hotspot aimed at its own frame does nothing, so neither hold nor sound restarts. The
        // frame action in endOfFrame has no such test and does restart the frame.
        if (target != frame_) {
            frame_ = target;
            startFrame(clock);
        }
        break;
    }
    case movieChain:
    case movieCall:
        requestChain(hotspot.action, hotspot.targetFrame, hotspot.chainTarget);
        break;
    case movieReturn:
        returnRequested_ = true;
        finish();
        break;
    default: // continue: a hotspot that simply ends the movie
        finish();
        break;
    }
}

void MoviePlayer::endOfFrame(std::uint64_t clock) {
    const MovieFrame& frame = currentFrame();
    const bool lastFrame = frame_ + 1 >= currentSegment().frames.size();
    // A run-on frame ignores its action; on the last frame it falls through to the segment change
    // below.
    if (hasFlag(frame, movieRunOn)) {
        if (!lastFrame) {
            ++frame_;
            startFrame(clock);
            return;
        }
    } else {
        switch (frame.action) {
        case movieGoToFrame:
            frame_ = static_cast<std::uint64_t>(clampFrame(frame.argument, currentSegment()));
            startFrame(clock);
            return;
        case movieReturn:
            returnRequested_ = true;
            finish();
            return;
        case movieChain:
        case movieCall:
            requestChain(frame.action, frame.argument, frame.chainTarget);
            return;
        default:
            break; // continue
        }
    }
    // Only the last frame leads into the next segment. A "continue" on an earlier frame ends the
    // movie, even when more segments follow.
    if (lastFrame && segment_ + 1 < movie_.segments.size()) {
        ++segment_;
        startSegment(clock, 0);
    } else {
        finish();
    }
}

void MoviePlayer::requestChain(std::int32_t action, std::int32_t targetFrame, const std::string& target) {
    callRequested_ = action == movieCall;
    // This is the frame to come back to in the present segment, not one in the movie being called;
    // nextMovie stores it in the return point.
    chainFrame_ = clampFrame(targetFrame, currentSegment());
    chainTarget_ = target;
    finish();
}

void MoviePlayer::finish() {
    finished_ = true;
    // Appended after whatever is already queued, so a sound queued in the same batch is followed
    // by the stop.
    events_.push_back({MovieEvent::stopAudio, {}, 0});
}

bool MoviePlayer::click(std::int32_t x, std::int32_t y, std::uint64_t clock) {
    if (clock < lastClock_) fail("movie click clock moved backwards");
    lastClock_ = clock;
    if (finished_ || pendingClick_ || hasFlag(currentFrame(), movieRunOn)) return false;
    for (const MovieHotspot& hotspot : currentFrame().hotspots) {
        const MovieRectangle& r = hotspot.rectangle;
        // Right and bottom edges are exclusive: left 10 and right 20 accept x from 10 to 19. Where
        // hotspots overlap, the first in the list wins.
        if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) {
            pendingClick_ = hotspot;
            if (hotspot.sound != 0) events_.push_back({MovieEvent::playSound, {hotspot.sound}, 0});
            return true;
        }
    }
    return false;
}

void MoviePlayer::skip() {
    if (finished_) return;
    // With the chain and return requests cleared, nextMovie finds no destination. A movie that has
    // already finished keeps the one it chose.
    chainTarget_.clear();
    returnRequested_ = false;
    callRequested_ = false;
    finish();
}

bool MoviePlayer::acceptsClicks() const {
    const MovieFrame& frame = currentFrame();
    return !finished_ && !frame.hotspots.empty() && !hasFlag(frame, movieEndDespiteHotspots) &&
           !hasFlag(frame, movieRunOn);
}

std::vector<MovieEvent> MoviePlayer::takeEvents() {
    std::vector<MovieEvent> taken;
    taken.swap(events_);
    return taken;
}

void MoviePlayer::render(std::uint64_t clock) {
    const MovieSegment& segment = currentSegment();
    // step_ carries the transition's progress from one render to the next; startFrame sets it back
    // to 0.
    step_ = drawMovieTransition(picture_, {canvas_.data(), segment.width, segment.height}, currentFrame(), holdTime(),
                                clock - frameStart_, step_);
    const std::int32_t transition = currentFrame().transition;
    if (transition == transitionFadeToBlack || transition == transitionFadeFromBlack) fadePalette(clock);
    rebuildImage();
}

// The fade runs over the hold time: from 1/(h − 1) of the way at the first tick to all of
// it at tick h − 1. It scales the segment's palette, not the palette in use, and leaves its
// result in place for the frames after it.
void MoviePlayer::fadePalette(std::uint64_t clock) {
    const MovieSegment& segment = currentSegment();
    const auto b = static_cast<std::uint64_t>(holdTime());
    const std::uint64_t d = std::max<std::uint64_t>(b - 1, 1);
    // With a hold of 5, d is 4: elapsed 0 and 1 both give a quarter of the fade, 2 gives half, and
    // 4 or later all of it. A hold of 1 completes at once.
    const std::uint64_t e = std::max<std::uint64_t>(std::min(clock - frameStart_, b - 1), 1);
    const bool toBlack = currentFrame().transition == transitionFadeToBlack;
    for (std::size_t k = 1; k < 255; ++k) {
        const MovieColour& from = segment.palette[k];
        MovieColour& to = palette_[k];
        auto scale = [&](std::uint16_t c) {
            // For a component of 40000 at a quarter of the way, s is 10000: fading from black
            // shows 10000, fading to black 30000.
            const auto s = e < d ? static_cast<std::uint16_t>(c * e / d) : c;
            return toBlack ? static_cast<std::uint16_t>(c - s) : s;
        };
        to = {scale(from.red), scale(from.green), scale(from.blue)};
    }
    // The loop skips both end entries, so black and white stay fixed throughout a fade.
    palette_[0] = {0, 0, 0};
    palette_[255] = {65535, 65535, 65535};
}

void MoviePlayer::rebuildImage() {
    std::array<std::uint32_t, 256> colours;
    for (std::size_t k = 0; k < 256; ++k) {
        const MovieColour& c = palette_[k];
        // Keeps the high byte of each 16-bit component; green's already sits in bits 8 to 15. Red
        // 0xFFFF, green 0x8000 and blue 0x1234 give 0xFF8012.
        colours[k] = (static_cast<std::uint32_t>(c.red >> 8) << 16) | (c.green & 0xFF00u) | (c.blue >> 8);
    }
    image_.resize(canvas_.size());
    std::transform(canvas_.begin(), canvas_.end(), image_.begin(), [&](std::uint8_t p) { return colours[p]; });
}

std::optional<MovieDestination> MoviePlayer::nextMovie(std::vector<MovieReturnPoint>& callStack,
                                                       const std::filesystem::path& currentPath) const {
    // Although const, this pops or pushes the caller's stack, so it should be called once per
    // finished movie. The name and depth checks come before the push, so a failure there leaves
    // the stack unchanged.
    if (!finished_) fail("movie navigation before completion");
    if (returnRequested_) {
        if (callStack.empty()) return std::nullopt;
        MovieReturnPoint back = std::move(callStack.back());
        callStack.pop_back();
        return MovieDestination{std::move(back.path), back.segment, back.frame};
    }
    if (chainTarget_.empty()) return std::nullopt;
    if (!isPlainMovieFileName(chainTarget_)) fail("invalid chained movie name");
    if (callRequested_) {
        if (callStack.size() >= movieCallStackLimit) fail("movie call stack exceeds five entries");
        callStack.push_back({currentPath, segment_, static_cast<std::uint64_t>(chainFrame_)});
    }
    return MovieDestination{currentPath.parent_path() / moviePathFromName(chainTarget_), 0, 0};
}

} // namespace vorn
