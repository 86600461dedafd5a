#pragma once
// The one platform call behind ScriptThread: a thread with a chosen stack reservation.
// script_thread_posix.cpp and script_thread_win32.cpp implement it.

#include <cstddef>
#include <memory>

namespace vorn {

class NativeThread {
public:
    virtual ~NativeThread() = default;
    // Waits for the thread to end.
    virtual void join() = 0;
    virtual bool isCurrent() const = 0;
};

// Starts entry(argument) on a new thread whose stack reserves `stackBytes`; a thread that
// cannot start is a std::system_error.
std::unique_ptr<NativeThread> startNativeThread(std::size_t stackBytes, void (*entry)(void*), void* argument);

} // namespace vorn
