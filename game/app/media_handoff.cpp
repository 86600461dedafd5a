/*
 * Passes one request at a time between two threads: post sleeps on wake_ until complete raises the
 * counter to its serial or close sets the flag. All shared state is touched under mutex_.
 */
#include "game/app/media_handoff.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

void MediaHandoff::post(const GameHost::Media& request) {
    std::unique_lock hold(mutex_);
    if (windowClosed_) throw std::runtime_error("game window closed");
    slot_ = request;
    const std::uint64_t serial = ++posted_;
    // The condition is checked again on each wake, so a spurious one does not end the wait.
    wake_.wait(hold, [&] { return windowClosed_ || completed_ >= serial; });
    if (windowClosed_) throw std::runtime_error("game window closed");
}

std::optional<PendingMedia> MediaHandoff::pending() {
    const std::lock_guard hold(mutex_);
    if (!slot_) return std::nullopt;
    return PendingMedia{*slot_, posted_};
}

void MediaHandoff::complete(std::uint64_t serial) {
    {
        const std::lock_guard hold(mutex_);
        completed_ = std::max(completed_, serial);
        slot_.reset();
    }
    wake_.notify_all();
}

void MediaHandoff::close() {
    {
        const std::lock_guard hold(mutex_);
        windowClosed_ = true;
    }
    wake_.notify_all();
}

bool MediaHandoff::closed() {
    const std::lock_guard hold(mutex_);
    return windowClosed_;
}

} // namespace vorn
