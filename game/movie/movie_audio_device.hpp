#pragma once
// The sound output a movie plays on, reduced to what a movie needs: a device opened at one
// rate for a handful of whole clips handed over at once, each clip one buffer, the buffers of a
// sound bed looping on the device itself. Nothing is refilled, so the device plays on its own
// without notifications while the movie's modal loop runs.
//
// Implementations: movie_audio_device_win32.cpp (a wave-out device of the movie's own) and,
// for tests, a fake in tests/movie.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace vorn {

class MovieAudioDevice {
public:
    // Resets the device (which hands every queued buffer back), unprepares every prepared
    // buffer and closes it.
    virtual ~MovieAudioDevice() = default;

    // Makes `bytes` bytes from `samples` (16-bit mono, kept in place until the device is
    // destroyed) buffer `index`. The loop flags mark the first and last buffer of an endless
    // loop. False when the device refuses.
    virtual bool prepare(std::size_t index, const std::int16_t* samples, std::uint32_t bytes, bool loopBegin,
                         bool loopEnd) = 0;
    // Queues a prepared buffer after the ones already queued; false when the device refuses.
    virtual bool submit(std::size_t index) = 0;
    // The device has played the buffer and handed it back.
    virtual bool done(std::size_t index) = 0;
    // Samples played since the device opened.
    virtual std::uint64_t playedSamples() = 0;
};

// Opens an output for PCM mono, 16-bit at `rate` samples per second; nothing when no device
// can be opened.
using MovieAudioOpener = std::function<std::unique_ptr<MovieAudioDevice>(std::uint32_t rate)>;

} // namespace vorn
