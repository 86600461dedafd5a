#pragma once
// Runs each fuzz input on one long-lived script thread, so that inputs meet the same
// stack limits as the game's script work without paying for a new thread per input.

#include "game/script/script_thread.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace vorn::fuzzing {

class ScriptStackWorker {
public:
    ScriptStackWorker() : thread_([this] { serve(); }) {}

    // Runs the work on the script thread and waits for it; escaping exceptions abort, as
    // the targets catch every failure they expect themselves.
    void run(const std::function<void()>& work) {
        std::unique_lock lock(mutex_);
        work_ = &work;
        changed_.notify_all();
        changed_.wait(lock, [this] { return work_ == nullptr; });
    }

private:
    [[noreturn]] void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return work_ != nullptr; });
            (*work_)();
            work_ = nullptr;
            changed_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    const std::function<void()>* work_ = nullptr;
    ScriptThread thread_; // last: starts once the members it uses exist
};

// The process's one worker; it lives until the fuzzer exits.
inline void runOnScriptStack(const std::function<void()>& work) {
    static ScriptStackWorker* const worker = new ScriptStackWorker();
    worker->run(work);
}

} // namespace vorn::fuzzing
