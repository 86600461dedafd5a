#pragma once
// The meeting point of the script worker and the window's thread for media requests: one
// pending slot, the `posted` and `completed` counters and `windowClosed`, under one mutex and
// one condition variable. The worker posts a request and waits until the main thread has
// carried it out (`complete`) or the window closes; the main thread takes the pending copy
// on its timer tick. The slot never holds more than one request because the worker waits.

#include "game/host/game_host.hpp"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

namespace vorn {

struct PendingMedia {
    GameHost::Media request;
    std::uint64_t serial = 0;
};

class MediaHandoff {
public:
    // Worker side: posts and blocks. "game window closed" when the window is closing, before
    // or while waiting.
    void post(const GameHost::Media& request);

    // Main thread: a copy of the pending request with its serial, if one waits.
    std::optional<PendingMedia> pending();
    // Main thread: the request with this serial is done; its waiter wakes.
    void complete(std::uint64_t serial);
    // Main thread: the window is closing; every waiter fails, and so does every later post.
    void close();
    bool closed();

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<GameHost::Media> slot_;
    std::uint64_t posted_ = 0;
    std::uint64_t completed_ = 0;
    bool windowClosed_ = false;
};

} // namespace vorn
