#pragma once
// A sound output device for tests and benchmarks that plays only when told to: the caller
// decides how many samples the "hardware" has consumed, so mixing, timing and completion
// can be checked sample for sample without a sound card. It records what it played and can
// be told to refuse buffers or position readings.
//
//   auto control = std::make_shared<FakeWaveOutControl>();
//   Mixer mixer(std::make_unique<FakeWaveOut>(control));
//   control->waitForSubmissions(4);  // the ring is full (of silence)
//   mixer.playSound(...);
//   control->play(441);              // one buffer played; waits until the mixer refilled it

#include "game/audio/wave_out_device.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace vorn::testing {

class FakeWaveOutControl {
public:
    // --- set up before the mixer starts (or at any time, under the lock)

    // prepareBuffer fails for this slot.
    void failPrepareAt(std::size_t slot) {
        const std::lock_guard hold(lock_);
        failPrepareSlot_ = slot;
    }
    // submitBuffer refuses every buffer after `accepted` more were accepted.
    void refuseSubmissionsAfter(std::uint64_t accepted) {
        const std::lock_guard hold(lock_);
        refuseAfter_ = submissions_ + accepted;
    }
    // playedSamples answers nothing (as a device that cannot count samples).
    void setPositionUnavailable(bool unavailable) {
        const std::lock_guard hold(lock_);
        positionUnavailable_ = unavailable;
    }
    // Keep a copy of every played sample (off for long benchmark runs).
    void setRecording(bool recording) {
        const std::lock_guard hold(lock_);
        recording_ = recording;
    }

    // --- the "hardware"

    // Plays up to `count` samples from the queued buffers, in submission order; a buffer
    // played to its end is handed back (and the wake signal given). With `awaitRefill`,
    // each handed-back buffer is waited for until the mixer submitted a new one, so the
    // ring stays full and the next step starts from a known state. Returns the samples
    // played, fewer when the queue ran dry.
    std::size_t play(std::size_t count, bool awaitRefill = true) {
        std::unique_lock hold(lock_);
        std::size_t played = 0;
        while (played < count && !queue_.empty()) {
            Buffer& buffer = buffers_[queue_.front()];
            const std::size_t take = std::min(count - played, buffer.count - headOffset_);
            if (recording_)
                recordedSamples_.insert(recordedSamples_.end(), buffer.samples + headOffset_,
                                        buffer.samples + headOffset_ + take);
            headOffset_ += take;
            position_ += take;
            played += take;
            if (headOffset_ < buffer.count) break;
            buffer.done = true;
            headOffset_ = 0;
            queue_.pop_front();
            woken_ = true;
            const std::uint64_t wanted = submissions_ + 1;
            changed_.notify_all();
            if (awaitRefill && !changed_.wait_for(hold, std::chrono::seconds(10), [&] { return submissions_ >= wanted; }))
                throw std::runtime_error("the mixer did not refill a played buffer");
        }
        return played;
    }

    // Waits until `count` buffers in all were submitted; false after 10 seconds.
    bool waitForSubmissions(std::uint64_t count) {
        std::unique_lock hold(lock_);
        return changed_.wait_for(hold, std::chrono::seconds(10), [&] { return submissions_ >= count; });
    }

    // --- what happened

    std::vector<std::int16_t> recordedSamples() {
        const std::lock_guard hold(lock_);
        return recordedSamples_;
    }
    std::uint64_t submissions() {
        const std::lock_guard hold(lock_);
        return submissions_;
    }
    std::uint64_t position() {
        const std::lock_guard hold(lock_);
        return position_;
    }
    std::size_t preparedBuffers() {
        const std::lock_guard hold(lock_);
        std::size_t count = 0;
        for (const Buffer& buffer : buffers_) count += buffer.samples != nullptr;
        return count;
    }
    bool closed() {
        const std::lock_guard hold(lock_);
        return closed_;
    }

private:
    friend class FakeWaveOut;

    struct Buffer {
        std::int16_t* samples = nullptr;
        std::size_t count = 0;
        bool done = false;
    };

    std::mutex lock_;
    std::condition_variable changed_;
    std::array<Buffer, mixerBufferCount> buffers_{};
    std::deque<std::size_t> queue_;
    std::size_t headOffset_ = 0;
    std::uint64_t position_ = 0;
    std::uint64_t submissions_ = 0;
    std::optional<std::size_t> failPrepareSlot_;
    std::optional<std::uint64_t> refuseAfter_;
    bool positionUnavailable_ = false;
    bool recording_ = true;
    bool woken_ = false;
    bool closed_ = false;
    std::vector<std::int16_t> recordedSamples_;
};

class FakeWaveOut final : public WaveOutDevice {
public:
    explicit FakeWaveOut(std::shared_ptr<FakeWaveOutControl> control) : control_(std::move(control)) {}

    // As the real device: reset (queued buffers are dropped), release the buffers, close.
    ~FakeWaveOut() override {
        const std::lock_guard hold(control_->lock_);
        control_->queue_.clear();
        for (auto& buffer : control_->buffers_) buffer = {};
        control_->closed_ = true;
    }

    void prepareBuffer(std::size_t slot, std::int16_t* samples, std::size_t count) override {
        const std::lock_guard hold(control_->lock_);
        if (control_->failPrepareSlot_ == slot) throw std::runtime_error("cannot prepare native mixer buffer");
        control_->buffers_[slot] = {samples, count, false};
    }

    bool submitBuffer(std::size_t slot) override {
        const std::lock_guard hold(control_->lock_);
        if (control_->refuseAfter_ && control_->submissions_ >= *control_->refuseAfter_) return false;
        control_->buffers_[slot].done = false;
        control_->queue_.push_back(slot);
        ++control_->submissions_;
        control_->changed_.notify_all();
        return true;
    }

    bool bufferDone(std::size_t slot) override {
        const std::lock_guard hold(control_->lock_);
        return control_->buffers_[slot].done;
    }

    std::optional<std::uint32_t> playedSamples() override {
        const std::lock_guard hold(control_->lock_);
        if (control_->positionUnavailable_) return std::nullopt;
        return static_cast<std::uint32_t>(control_->position_);
    }

    void waitForWake(std::chrono::milliseconds limit) override {
        std::unique_lock hold(control_->lock_);
        control_->changed_.wait_for(hold, limit, [&] { return control_->woken_; });
        control_->woken_ = false;
    }

    void wake() override {
        const std::lock_guard hold(control_->lock_);
        control_->woken_ = true;
        control_->changed_.notify_all();
    }

private:
    std::shared_ptr<FakeWaveOutControl> control_;
};

} // namespace vorn::testing
