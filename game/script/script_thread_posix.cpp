/*
 * Implements the native thread on pthreads: the constructor starts a thread with the requested
 * stack size, and runStart adapts the plain entry function to the signature pthreads expects.
 */
#include "game/script/script_thread_native.hpp"

#include <pthread.h>

#include <system_error>

namespace vorn {

namespace {

struct Start {
    void (*entry)(void*);
    void* argument;
};

void* runStart(void* raw) {
    const Start* start = static_cast<const Start*>(raw);
    start->entry(start->argument);
    return nullptr;
}

class PosixThread final : public NativeThread {
public:
    // The new thread reads `start_` through a pointer, so it is a member, not a local that would
    // end with the constructor.
    PosixThread(std::size_t stackBytes, void (*entry)(void*), void* argument) : start_{entry, argument} {
        pthread_attr_t attributes;
        int status = pthread_attr_init(&attributes);
        if (status != 0) throw std::system_error(status, std::generic_category(), "script thread attributes");
        status = pthread_attr_setstacksize(&attributes, stackBytes);
        // Skipped when the size was refused, so `status` keeps the first error until the
        // attributes are destroyed and it can be thrown.
        if (status == 0) status = pthread_create(&thread_, &attributes, runStart, &start_);
        pthread_attr_destroy(&attributes);
        if (status != 0) throw std::system_error(status, std::generic_category(), "cannot start script thread");
    }

    void join() override { pthread_join(thread_, nullptr); }
    bool isCurrent() const override { return pthread_equal(thread_, pthread_self()) != 0; }

private:
    Start start_;
    pthread_t thread_{};
};

} // namespace

std::unique_ptr<NativeThread> startNativeThread(std::size_t stackBytes, void (*entry)(void*), void* argument) {
    return std::make_unique<PosixThread>(stackBytes, entry, argument);
}

} // namespace vorn
