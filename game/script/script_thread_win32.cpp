#include "game/script/script_thread_native.hpp"

#include <windows.h>
#include <process.h>

#include <cerrno>
#include <system_error>

namespace vorn {

namespace {

struct Start {
    void (*entry)(void*);
    void* argument;
};

unsigned __stdcall runStart(void* raw) {
    const Start* start = static_cast<const Start*>(raw);
    start->entry(start->argument);
    return 0;
}

// _beginthreadex rather than CreateThread so the C run-time is set up for the thread; the
// size is a reservation, so the stack's pages are committed only as they are used.
class Win32Thread final : public NativeThread {
public:
    Win32Thread(std::size_t stackBytes, void (*entry)(void*), void* argument) : start_{entry, argument} {
        unsigned id = 0;
        const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stackBytes), runStart, &start_,
                                                     STACK_SIZE_PARAM_IS_A_RESERVATION, &id);
        if (handle == 0) throw std::system_error(errno, std::generic_category(), "cannot start script thread");
        handle_ = reinterpret_cast<HANDLE>(handle);
        id_ = id;
    }
    ~Win32Thread() override { CloseHandle(handle_); }

    void join() override { WaitForSingleObject(handle_, INFINITE); }
    bool isCurrent() const override { return GetCurrentThreadId() == id_; }

private:
    Start start_;
    HANDLE handle_ = nullptr;
    DWORD id_ = 0;
};

} // namespace

std::unique_ptr<NativeThread> startNativeThread(std::size_t stackBytes, void (*entry)(void*), void* argument) {
    return std::make_unique<Win32Thread>(stackBytes, entry, argument);
}

} // namespace vorn
