/*
 * Runs a callable on a native thread and hands its outcome to whoever joins. State::run parks an
 * escaping exception in the shared State, and join reads it only after the native thread has
 * ended, so the two threads never use it at once.
 */
#include "game/script/script_thread.hpp"

#include "game/script/script_thread_native.hpp"

#include <system_error>

namespace vorn {

struct ScriptThread::State {
    std::function<void()> work;
    std::exception_ptr escaped;
    std::unique_ptr<NativeThread> thread;
    bool joined = false;

    static void run(void* raw) {
        State& state = *static_cast<State*>(raw);
        // catch (...) on purpose: Cancelled and anything a builtin throws must reach the
        // joining thread, not end the program here.
        try {
            state.work();
        } catch (...) {
            state.escaped = std::current_exception();
        }
    }
};

ScriptThread::ScriptThread(std::function<void()> work) : state_(std::make_unique<State>()) {
    state_->work = std::move(work);
    // The new thread works through this raw State pointer, so `work` must be set before the start.
    state_->thread = startNativeThread(scriptThreadStackBytes, &State::run, state_.get());
}

ScriptThread::~ScriptThread() {
    if (joinable() && !state_->thread->isCurrent()) state_->thread->join();
}

bool ScriptThread::joinable() const { return !state_->joined; }

void ScriptThread::join() {
    if (state_->joined) return;
    if (state_->thread->isCurrent()) throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    state_->thread->join();
    // Set before the rethrow, so a join that throws still counts as done and is not repeated by
    // the destructor.
    state_->joined = true;
    if (state_->escaped) std::rethrow_exception(std::exchange(state_->escaped, nullptr));
}

} // namespace vorn
