/*
 * Plays whole clips through the Windows wave-out functions, with one WAVEHDR per clip. A buffer is
 * prepared once and then submitted, and completion is learned by polling the header's flag,
 * because the device is opened without a callback. The object owns the handle from construction
 * and releases it, with its headers, in the destructor.
 */
#include "game/movie/movie_audio_device_win32.hpp"

#include "game/audio/device_position.hpp"

#include <windows.h>
#include <mmsystem.h>

#include <deque>
#include <optional>

namespace vorn {

namespace {

class Win32MovieAudioDevice final : public MovieAudioDevice {
public:
    explicit Win32MovieAudioDevice(HWAVEOUT device) : device_(device) {}

    ~Win32MovieAudioDevice() override {
        // The reset must come first: wave-out refuses to unprepare a header that is still queued,
        // and refuses to close a device with buffers outstanding.
        waveOutReset(device_);
        for (std::size_t i = 0; i < headers_.size(); ++i)
            if (prepared_[i]) waveOutUnprepareHeader(device_, &headers_[i], sizeof(WAVEHDR));
        waveOutClose(device_);
    }

    bool prepare(std::size_t index, const std::int16_t* samples, std::uint32_t bytes, bool loopBegin,
                 bool loopEnd) override {
        // A deque keeps every header in place while more are added; the device holds their addresses.
        while (headers_.size() <= index) {
            headers_.emplace_back();
            prepared_.push_back(false);
        }
        WAVEHDR& header = headers_[index];
        header = {};
        // WAVEHDR has no const data pointer; an output device only reads the samples, so the cast
        // does not lead to writes.
        header.lpData = reinterpret_cast<LPSTR>(const_cast<std::int16_t*>(samples));
        header.dwBufferLength = bytes;
        if (loopBegin) {
            header.dwFlags |= WHDR_BEGINLOOP;
            // Wave-out takes the repeat count from the header that begins the loop, so the closing
            // header needs only its flag.
            header.dwLoops = 0xFFFFFFFF;
        }
        if (loopEnd) header.dwFlags |= WHDR_ENDLOOP;
        if (waveOutPrepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR) return false;
        // Set only on success, so the destructor unprepares just the headers the device accepted.
        prepared_[index] = true;
        return true;
    }

    bool submit(std::size_t index) override {
        return index < headers_.size() && waveOutWrite(device_, &headers_[index], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    }

    // The device's playing thread sets the flag; read it afresh every time.
    bool done(std::size_t index) override {
        return index < headers_.size() &&
               (static_cast<volatile const DWORD&>(headers_[index].dwFlags) & WHDR_DONE) != 0;
    }

    std::uint64_t playedSamples() override {
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        std::optional<std::uint32_t> reading;
        // A driver may answer in another unit and change wType to say so; such an answer is not a
        // sample count, so the reading stays empty.
        if (waveOutGetPosition(device_, &time, sizeof time) == MMSYSERR_NOERROR && time.wType == TIME_SAMPLES)
            reading = static_cast<std::uint32_t>(time.u.sample);
        return position_.update(reading);
    }

private:
    HWAVEOUT device_;
    std::deque<WAVEHDR> headers_;
    std::deque<bool> prepared_;
    DevicePositionTracker position_;
};

} // namespace

std::unique_ptr<MovieAudioDevice> openMovieAudioDevice(std::uint32_t rate) {
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 1;
    format.nSamplesPerSec = rate;
    format.wBitsPerSample = 16;
    // One channel of 16 bits makes 2 bytes per sample frame, so a rate of 22050 needs 44100 bytes
    // per second.
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = rate * 2;
    HWAVEOUT device = nullptr;
    if (waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) return nullptr;
    return std::make_unique<Win32MovieAudioDevice>(device);
}

} // namespace vorn
