#pragma once
// The sound output device the mixer writes to, reduced to what the mixer needs: a fixed
// ring of prepared buffers it fills and submits, the count of samples already played, and
// the wake-up the device gives when a buffer comes back. Opening the device (and its
// event) is the job of each implementation's factory; destroying it resets the device,
// releases every prepared buffer and closes it.
//
// Implementations: wave_out_win32.cpp (the Windows wave-out device) and, for tests and
// benchmarks, tests/support/fake_wave_out.hpp (a device played at a pace the caller sets).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vorn {

// The mixer's output: PCM mono, 16-bit, 44100 samples per second.
inline constexpr std::uint32_t mixerOutputRate = 44100;
// Four buffers of 10 ms each: at most 40 ms of queued sound between a request and hearing it.
inline constexpr std::size_t mixerBufferCount = 4;
inline constexpr std::size_t mixerBufferSamples = 441;

class WaveOutDevice {
public:
    virtual ~WaveOutDevice() = default;

    // Makes `samples` (`count` 16-bit samples that stay valid and in place until the device
    // is destroyed) the buffer of ring slot `slot`. Failure: "cannot prepare native mixer buffer".
    virtual void prepareBuffer(std::size_t slot, std::int16_t* samples, std::size_t count) = 0;

    // Queues the slot's buffer for playing; false when the device rejects it.
    virtual bool submitBuffer(std::size_t slot) = 0;

    // The device has played the slot's last submitted buffer and handed it back.
    virtual bool bufferDone(std::size_t slot) = 0;

    // Samples played since the device opened, as the device counts them (32 bits, so it
    // wraps); nothing when the device cannot say in samples.
    virtual std::optional<std::uint32_t> playedSamples() = 0;

    // Waits until the device hands a buffer back or wake() is called (whichever signal comes
    // first is consumed), or until `limit` passes.
    virtual void waitForWake(std::chrono::milliseconds limit) = 0;
    virtual void wake() = 0;
};

} // namespace vorn
