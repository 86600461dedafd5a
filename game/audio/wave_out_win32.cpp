/*
 * Plays mono 16-bit sound through the Windows wave-out functions. The constructor creates an
 * event, opens the device with that event as its notification and sets the volume; if a step
 * fails, close() frees what exists so far and an exception leaves. After that each ring slot is
 * prepared once, then submitted and polled for completion in turn, with headers_ holding the state
 * that the driver and this class share. Waiting and waking both go through the one event, so a
 * waiter can't tell a returned buffer from a wake() and has to look at the slots again.
 */
#include "game/audio/wave_out_win32.hpp"

#include <windows.h>
#include <mmsystem.h>

#include <array>
#include <atomic>
#include <stdexcept>

namespace vorn {

namespace {

// Shared by all devices in the process, hence atomic: prepareBuffer adds one, close() takes one
// off for each header it releases.
std::atomic<std::size_t> preparedBufferCount{0};

class Win32WaveOut final : public WaveOutDevice {
public:
    explicit Win32WaveOut(UINT deviceId) {
        // The first FALSE makes the event auto-reset, so one finished wait consumes the signal;
        // the second starts it unsignalled.
        event_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        if (!event_) throw std::runtime_error("cannot create native audio event");

        WAVEFORMATEX format{};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = 1;
        format.nSamplesPerSec = mixerOutputRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 2;
        format.nAvgBytesPerSec = mixerOutputRate * 2;
        // With CALLBACK_EVENT Windows also signals on opening, so the first wait may return before
        // any buffer has been played.
        if (waveOutOpen(&device_, deviceId, &format, reinterpret_cast<DWORD_PTR>(event_), 0, CALLBACK_EVENT) !=
            MMSYSERR_NOERROR) {
            // A constructor that throws gets no destructor call, so close() is called by hand; the
            // null handle makes it skip the device and free just the event.
            device_ = nullptr;
            close();
            throw std::runtime_error("native sound device unavailable");
        }
        // The low word is the left level and the high word the right, both at their maximum of
        // 0xFFFF.
        const MMRESULT volume = waveOutSetVolume(device_, 0xFFFFFFFF);
        if (volume != MMSYSERR_NOERROR && volume != MMSYSERR_NOTSUPPORTED) {
            close();
            throw std::runtime_error("cannot initialize native sound volume");
        }
    }

    ~Win32WaveOut() override { close(); }

    void prepareBuffer(std::size_t slot, std::int16_t* samples, std::size_t count) override {
        WAVEHDR& header = headers_[slot];
        header = {};
        header.lpData = reinterpret_cast<LPSTR>(samples);
        // The length is in bytes: 441 samples give 882.
        header.dwBufferLength = static_cast<DWORD>(count * sizeof(std::int16_t));
        if (waveOutPrepareHeader(device_, &header, sizeof header) != MMSYSERR_NOERROR)
            throw std::runtime_error("cannot prepare native mixer buffer");
        // Set after success only, so close() unprepares exactly the headers that Windows accepted.
        prepared_[slot] = true;
        ++preparedBufferCount;
    }

    bool submitBuffer(std::size_t slot) override {
        return waveOutWrite(device_, &headers_[slot], sizeof(WAVEHDR)) == MMSYSERR_NOERROR;
    }

    // The device's playing thread sets the flag; read it afresh every time.
    bool bufferDone(std::size_t slot) override {
        return (static_cast<volatile const DWORD&>(headers_[slot].dwFlags) & WHDR_DONE) != 0;
    }

    std::optional<std::uint32_t> playedSamples() override {
        MMTIME time{};
        time.wType = TIME_SAMPLES;
        // The driver may answer in another unit and change wType to say so, which is why the type
        // is tested again after the call.
        if (waveOutGetPosition(device_, &time, sizeof time) != MMSYSERR_NOERROR || time.wType != TIME_SAMPLES)
            return std::nullopt;
        return static_cast<std::uint32_t>(time.u.sample);
    }

    void waitForWake(std::chrono::milliseconds limit) override {
        WaitForSingleObject(event_, static_cast<DWORD>(limit.count()));
    }

    void wake() override { SetEvent(event_); }

private:
    // Reset hands every queued buffer back, so each can be unprepared before the close.
    void close() {
        if (device_) {
            waveOutReset(device_);
            for (std::size_t slot = 0; slot < mixerBufferCount; ++slot) {
                if (!prepared_[slot]) continue;
                waveOutUnprepareHeader(device_, &headers_[slot], sizeof(WAVEHDR));
                prepared_[slot] = false;
                --preparedBufferCount;
            }
            waveOutClose(device_);
            device_ = nullptr;
        }
        // The event goes last because the device may signal it until it is closed.
        if (event_) {
            CloseHandle(event_);
            event_ = nullptr;
        }
    }

    HANDLE event_ = nullptr;
    HWAVEOUT device_ = nullptr;
    std::array<WAVEHDR, mixerBufferCount> headers_{};
    std::array<bool, mixerBufferCount> prepared_{};
};

} // namespace

std::unique_ptr<WaveOutDevice> openWaveOutDevice(std::uint32_t deviceId) {
    return std::make_unique<Win32WaveOut>(static_cast<UINT>(deviceId));
}

std::size_t preparedWaveOutBuffers() { return preparedBufferCount.load(); }

} // namespace vorn
