/*
 * Drives movie playback from timer ticks: a load builds a movie and its player, each tick advances
 * the player, and the events the player leaves are drained into two audio channels and a running
 * summary. Following a chain swaps in a new movie and player inside the tick, while the call stack
 * and the totals carry on. player_ is dereferenced without a check, so start must have succeeded
 * before ticks, clicks, skips, closes or paints.
 */
#include "game/movie/movie_session.hpp"

#include "shared/picture_fit.hpp"

namespace vorn {

MovieSession::MovieSession(MovieRequest request, MovieClock& clock, const MovieAudioOpener& opener)
    : request_(std::move(request)), clock_(clock), soundChannel_(opener), bedChannel_(opener) {}

MovieSession::~MovieSession() = default;

void MovieSession::start(const std::filesystem::path& path) { load(path, 0, 0); }

void MovieSession::load(const std::filesystem::path& path, std::uint64_t segment, std::uint64_t frame) {
    currentPath_ = path;
    // Both objects are built and resumed in locals, so a load that throws leaves player_ and
    // movie_ as they were. Moving the pointers later does not move the Movie itself, so the new
    // player's reference stays valid.
    auto movie = std::make_unique<Movie>(loadMovie(path));
    auto player = std::make_unique<MoviePlayer>(*movie);
    player->resume(clock_.ticks(), segment, frame);
    // The old player refers to the old movie: it goes first.
    player_ = std::move(player);
    movie_ = std::move(movie);
    ++result_.moviesLoaded;
    // A movie's opening image counts as a change, so a frameLimit of 1 ends play on the first
    // tick.
    ++result_.frameChanges;
    frameShownAt_ = clock_.ticks();
    processEvents();
}

void MovieSession::tick() {
    const bool frameSoundPlaying = soundChannel_.playing();
    const std::uint64_t segment = player_->segment(), frame = player_->frame();
    player_->tick(clock_.ticks(), frameSoundPlaying);
    processEvents();
    if (player_->segment() != segment || player_->frame() != frame) {
        ++result_.frameChanges;
        frameShownAt_ = clock_.ticks();
    }

    if (request_.automaticClick && player_->acceptsClicks()) {
        if (const std::optional<MoviePoint> point = request_.automaticClick(player_->width(), player_->height()))
            if (player_->click(point->x, point->y, clock_.ticks())) {
                ++result_.hotspotClicks;
                processEvents();
            }
    }
    // Tested before the finished check, so play ended by the limit follows no chain and leaves
    // completed false.
    if (request_.frameLimit != 0 && result_.frameChanges >= request_.frameLimit) {
        skipPlayer();
        running_ = false;
        return;
    }

    if (!player_->finished()) return;
    if (request_.followChains)
        if (const std::optional<MovieDestination> next = player_->nextMovie(callStack_, currentPath_)) {
            load(next->path, next->segment, next->frame);
            return;
        }
    result_.completed = true;
    running_ = false;
}

void MovieSession::skipByPlayer() {
    result_.skipped = 1;
    skipPlayer();
    running_ = false;
}

void MovieSession::close() {
    result_.closed = true;
    skipPlayer();
    running_ = false;
}

void MovieSession::clickInClient(std::int32_t x, std::int32_t y, std::int32_t clientWidth, std::int32_t clientHeight) {
    if (player_->hotspots().empty()) {
        skipByPlayer();
        return;
    }
    const std::int32_t width = player_->width(), height = player_->height();
    const PictureFit fit = fitPicture(clientWidth, clientHeight, width, height, request_.integerScaling);
    if (fit.width() <= 0 || fit.height() <= 0 || x < fit.left || x >= fit.right || y < fit.top || y >= fit.bottom)
        return;
    // Scales a window offset back to movie pixels, multiplying in 64 bits before dividing. With
    // fit.left 100, fit.width() 1280 and a movie 640 wide, x = 741 gives 641 * 640 / 1280 = 320.
    // The bounds check above keeps the result below the movie's width.
    const auto movieX = static_cast<std::int32_t>(static_cast<std::int64_t>(x - fit.left) * width / fit.width());
    const auto movieY = static_cast<std::int32_t>(static_cast<std::int64_t>(height) * (y - fit.top) / fit.height());
    if (player_->click(movieX, movieY, clock_.ticks())) {
        ++result_.hotspotClicks;
        processEvents();
    }
}

bool MovieSession::painted() {
    ++result_.paints;
    if (!player_->acceptsClicks()) return false;
    ++result_.waitingPaints;
    // An empty capture function never gets past here, so a caller may invoke it whenever this
    // method returns true.
    if (!request_.capture || captured_) return false;
    const MovieSegment& segment = movie_->segments[player_->segment()];
    const auto hold = static_cast<std::uint64_t>(movieHoldTime(segment, segment.frames[player_->frame()]));
    // Returning before captured_ is set lets a later paint of the waiting frame qualify.
    if (clock_.ticks() - frameShownAt_ < hold) return false;
    captured_ = true;
    return true;
}

void MovieSession::finish() { countAndClose(); }

void MovieSession::skipPlayer() {
    player_->skip();
    processEvents();
}

void MovieSession::processEvents() {
    result_.markers |= player_->markers();
    for (const MovieEvent& event : player_->takeEvents()) {
        switch (event.kind) {
        case MovieEvent::playSound:
            // The outgoing sound's played count is read before restart replaces that sound.
            result_.samplesPlayed += soundChannel_.playedSamples();
            result_.samplesQueued += soundChannel_.restart(*movie_, event.containers, false, 0, request_.volume);
            ++result_.frameSoundsStarted;
            break;
        case MovieEvent::startBed:
            result_.samplesPlayed += bedChannel_.playedSamples();
            result_.samplesQueued +=
                bedChannel_.restart(*movie_, event.containers, true, event.bedLoopStart, request_.volume);
            ++result_.soundBedsStarted;
            break;
        case MovieEvent::stopAudio:
            countAndClose();
            break;
        }
    }
}

void MovieSession::countAndClose() {
    // Both counts are read before the channels close.
    result_.samplesPlayed += soundChannel_.playedSamples() + bedChannel_.playedSamples();
    soundChannel_.close();
    bedChannel_.close();
}

} // namespace vorn
