/*
 * Runs a background loop that mixes into whichever ring buffers the device has finished with,
 * while the public calls change channels, slots and counters under the same mutex. Both sides meet
 * in one heap-allocated State. Starting a theme or sound hands decoded samples to a channel and
 * also records the bank, so that later queries can name what plays. Queries read the device
 * position first and then ask whether a channel is audible at that moment, because samples are
 * heard some time after they are mixed.
 */
#include "game/audio/mixer.hpp"

#include "game/audio/channel_mixer.hpp"
#include "game/audio/device_position.hpp"
#include "game/audio/sound_bank.hpp"
#include "game/audio/sound_slot_choice.hpp"

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// Upper bound on one wait of the mixer thread. It is half of the ring's 40 ms (four buffers of 10
// ms), so a pass that starts with a full ring is followed by another before the ring is empty.
constexpr std::chrono::milliseconds longestSleep{20};

struct RingBuffer {
    std::array<std::int16_t, mixerBufferSamples> samples{};
    // True from a successful submit until the device reports the buffer done; the samples must not
    // be written in between. It starts false, so the first pass fills the whole ring.
    bool inFlight = false;
};

// What plays on a sound-effect channel, kept so the scripts can ask for it by name.
struct SoundSlot {
    // Keeps the bank alive while the slot refers to it, even after the bank has left the list of
    // open banks.
    std::shared_ptr<SoundBank> bank;
    std::string identifier;
    std::uint32_t priority = 0;
};

} // namespace

struct Mixer::State {
    // Destroyed after the device, which may still point into them until it is closed.
    std::array<RingBuffer, mixerBufferCount> buffers;
    std::unique_ptr<WaveOutDevice> device;

    std::mutex lock;
    ChannelMixer channels;
    std::array<SoundSlot, 2> soundSlots;
    std::shared_ptr<SoundBank> themeBank;
    // Belongs to the clip on the theme channel: the two are replaced under one lock, since
    // currentTheme measures a position in the clip against these ends.
    std::vector<ThemeChunkEnd> themeTimeline;
    MixerStatistics counters;
    DevicePositionTracker position;
    std::string lastError;

    // Atomic because the thread tests it without taking the lock.
    std::atomic<bool> stopFlag{false};
    std::thread thread;

    explicit State(std::unique_ptr<WaveOutDevice> openedDevice) : device(std::move(openedDevice)) {}

    // All below with the lock held.
    void guard() const {
        // The message is not cleared once set, so after the thread has stopped every guarded call
        // throws it again.
        if (!lastError.empty()) throw std::runtime_error(lastError);
    }
    // Not a plain read: it updates the tracker's wrap count, so it needs the lock as well. A
    // reading of 5 after one of 4294967290 gives 4294967296 + 5 = 4294967301.
    std::uint64_t devicePosition() { return position.update(device->playedSamples()); }
    bool audible(std::size_t channel, std::uint64_t at) const { return channels.channel(channel).audible(at); }
    // A slot counts with its priority only while its sound can still be heard.
    std::uint32_t effectivePriority(int slot, std::uint64_t at) const {
        return audible(firstSoundChannel + slot, at) ? soundSlots[slot].priority : 0;
    }
    int currentSoundSlot(std::uint64_t at) const {
        return currentSoundSlotOf(effectivePriority(0, at), effectivePriority(1, at));
    }
    // Releases the bank but leaves the identifier and priority in the slot, which is why readers
    // check audible() before they use either.
    void stopSoundSlot(int slot) {
        channels.stop(firstSoundChannel + slot);
        soundSlots[slot].bank.reset();
    }
    void stopThemeChannel() {
        channels.stop(themeChannel);
        themeBank.reset();
    }

    void run();
    void fillFreeBuffers();
    void stopWithError(const char* message);
};

// The lock is held inside fillFreeBuffers and not during the wait, which is when other threads get
// their turn. An exception ends the loop for good; its message is stored for guard() to raise on
// the callers' threads.
void Mixer::State::run() {
    while (!stopFlag.load()) {
        try {
            fillFreeBuffers();
        } catch (const std::exception& error) {
            stopWithError(error.what());
            return;
        }
        device->waitForWake(longestSleep);
    }
}

// Every free buffer is filled, with silence when nothing plays, so the device never runs dry
// and the mixed sample count keeps in step with the device's position.
void Mixer::State::fillFreeBuffers() {
    const std::lock_guard hold(lock);
    for (std::size_t slot = 0; slot < mixerBufferCount; ++slot) {
        RingBuffer& buffer = buffers[slot];
        // The device is asked only about buffers that were handed to it; one that was not
        // submitted counts as free.
        if (buffer.inFlight && !device->bufferDone(slot)) continue;
        buffer.inFlight = false;
        channels.mix(buffer.samples.data(), buffer.samples.size());
        // Throwing here leaves inFlight false, as the device did not take the buffer. The lock is
        // released during unwinding, so stopWithError can take it again.
        if (!device->submitBuffer(slot)) throw std::runtime_error("cannot submit native mixer buffer");
        buffer.inFlight = true;
    }
}

void Mixer::State::stopWithError(const char* message) {
    try {
        const std::lock_guard hold(lock);
        lastError = message;
    } catch (...) {
        // The lock itself failed: nothing more can be recorded; the thread ends regardless.
    }
}

// The buffers are prepared before the thread exists, because its first pass submits them at once.
// If preparing throws, there is no thread to join and state_ closes the device as it is destroyed.
// The thread holds a plain pointer to State, which stays valid because the destructor joins before
// state_ goes away.
Mixer::Mixer(std::unique_ptr<WaveOutDevice> device) : state_(std::make_unique<State>(std::move(device))) {
    for (std::size_t slot = 0; slot < mixerBufferCount; ++slot)
        state_->device->prepareBuffer(slot, state_->buffers[slot].samples.data(), mixerBufferSamples);
    state_->thread = std::thread([state = state_.get()] { state->run(); });
}

Mixer::~Mixer() {
    // The flag is set before the wake, otherwise the thread could wake, find it still false and
    // sleep again. The join comes before the device is reset because the loop uses the device up
    // to its last pass.
    state_->stopFlag.store(true);
    state_->device->wake();
    state_->thread.join();
    state_->device.reset();
}

void Mixer::playSound(std::shared_ptr<SoundBank> bank, std::uint32_t index, std::uint8_t volume, bool loop,
                      std::uint32_t priority, bool force) {
    if (!bank) throw std::runtime_error("sound is not in an open bank");
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    s.guard();
    // Replaced before the slots are compared, because 0 is the value of an idle slot: sound 7
    // requested with priority 0 competes as 7.
    if (priority == 0) priority = index;
    const std::uint64_t at = s.devicePosition();
    const std::optional<int> slot = chooseSoundSlot(s.effectivePriority(0, at), s.effectivePriority(1, at), priority, force);
    if (!slot) return;
    // Both calls throw on a bad index, so they come before any change: a failure leaves the
    // channel, the slot and the counters as they were.
    SoundClip clip = bank->decode(index);
    std::string identifier = bank->identifierAt(index);
    // Read before the clip is moved into the channel.
    const std::size_t length = clip.samples.size();
    s.channels.start(firstSoundChannel + *slot, std::move(clip), loop, volume);
    s.counters.samplesQueued += length;
    // Replacing the slot also drops its hold on the bank of the sound that was there before.
    s.soundSlots[*slot] = {std::move(bank), std::move(identifier), priority};
    ++s.counters.soundsStarted;
}

// A theme that fails to build leaves the current one playing. As guard() runs after building, a
// build error is reported ahead of a stopped mixer thread.
void Mixer::playTheme(std::shared_ptr<SoundBank> bank, std::uint8_t volume) {
    if (!bank) throw std::runtime_error("theme is not in an open sound bank");
    // Built before the lock is taken: a long theme must not stall the device.
    PlayableTheme theme = buildPlayableTheme(*bank);
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    s.guard();
    const std::size_t length = theme.clip.samples.size();
    s.channels.start(themeChannel, std::move(theme.clip), true, volume);
    s.counters.samplesQueued += length;
    s.themeBank = std::move(bank);
    s.themeTimeline = std::move(theme.timeline);
    ++s.counters.themesStarted;
}

void Mixer::playVoice(SoundClip clip, std::uint8_t volume) {
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    s.guard();
    const std::size_t length = clip.samples.size();
    s.channels.start(voiceChannel, std::move(clip), false, volume);
    s.counters.samplesQueued += length;
    ++s.counters.voicesStarted;
}

void Mixer::stopSounds() {
    const std::lock_guard hold(state_->lock);
    state_->stopSoundSlot(0);
    state_->stopSoundSlot(1);
}

void Mixer::stopTheme() {
    const std::lock_guard hold(state_->lock);
    state_->stopThemeChannel();
}

void Mixer::stopVoice() {
    const std::lock_guard hold(state_->lock);
    state_->channels.stop(voiceChannel);
}

// Each call takes the lock for itself, so it must not be held here: std::mutex is not recursive.
void Mixer::stopAll() {
    stopTheme();
    stopSounds();
    stopVoice();
}

// Banks are compared by identity, not by name. A slot whose sound has already ended may still hold
// the bank, and that hold is released too.
void Mixer::bankClosed(const std::shared_ptr<SoundBank>& bank) {
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    if (s.themeBank && s.themeBank == bank) s.stopThemeChannel();
    for (int slot = 0; slot < 2; ++slot)
        if (s.soundSlots[slot].bank && s.soundSlots[slot].bank == bank) s.stopSoundSlot(slot);
}

std::string Mixer::currentSound() {
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    const std::uint64_t at = s.devicePosition();
    // With both slots idle this yields slot 1, so the audible check below is what turns silence
    // into "none".
    const int slot = s.currentSoundSlot(at);
    return s.audible(firstSoundChannel + slot, at) ? s.soundSlots[slot].identifier : "none";
}

std::string Mixer::currentTheme(bool chunk) {
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    const std::uint64_t at = s.devicePosition();
    if (!s.audible(themeChannel, at) || !s.themeBank) return "none";
    if (!chunk) return s.themeBank->name();
    const MixerChannel& theme = s.channels.channel(themeChannel);
    // Until its first sample is mixed the theme has not begun: it is at its first chunk.
    std::uint64_t elapsed = 0;
    // Converts output samples to theme samples, multiplying before dividing to keep precision. For
    // a theme at half the output rate, 1000 played samples are 500 theme samples.
    if (theme.started && at > theme.startTime) elapsed = (at - theme.startTime) * theme.rate / mixerOutputRate;
    // The clip loops, so only the place within one pass counts: 2300 elapsed samples of a
    // 1000-sample theme are at 300.
    elapsed %= theme.samples.size();
    // Ends are exclusive and ascending. With ends 400 and 1000, position 399 is in the first chunk
    // and 400 in the second.
    for (const ThemeChunkEnd& entry : s.themeTimeline)
        if (elapsed < entry.end) return entry.identifier;
    return "none";
}

void Mixer::setSoundLoop(bool loop) {
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    const std::uint64_t at = s.devicePosition();
    MixerChannel& channel = s.channels.channel(firstSoundChannel + s.currentSoundSlot(at));
    // A sound that the device has played to its end cannot be revived; endTime is consulted only
    // once mixing has finished.
    if (!channel.active || (channel.finished && at >= channel.endTime)) return;
    channel.loop = loop;
    // The last sample is mixed but not yet heard, so rewinding lets the next mixed buffer carry on
    // from the start of the clip.
    if (loop && channel.finished) {
        channel.finished = false;
        channel.position = 0;
    }
}

void Mixer::setSoundVolume(std::uint8_t volume) {
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    // With both slots idle this sets the volume of slot 1's channel; the next playSound passes its
    // own volume.
    s.channels.channel(firstSoundChannel + s.currentSoundSlot(s.devicePosition())).volume = volume;
}

void Mixer::setThemeVolume(std::uint8_t volume) {
    const std::lock_guard hold(state_->lock);
    state_->channels.channel(themeChannel).volume = volume;
}

void Mixer::setMasterVolume(std::uint8_t volume) {
    const std::lock_guard hold(state_->lock);
    state_->channels.masterVolume = volume;
}

void Mixer::setWaveVolume(std::uint8_t volume) {
    const std::lock_guard hold(state_->lock);
    state_->channels.waveVolume = volume;
}

bool Mixer::soundPlaying() {
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    s.guard();
    const std::uint64_t at = s.devicePosition();
    return s.audible(firstSoundChannel, at) || s.audible(firstSoundChannel + 1, at);
}

bool Mixer::voicePlaying() {
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    s.guard();
    return s.audible(voiceChannel, s.devicePosition());
}

MixerStatistics Mixer::statistics() {
    State& s = *state_;
    const std::lock_guard hold(s.lock);
    // The counters are copied and the live values filled into the copy. There is no guard(), so
    // statistics stay readable after the thread has stopped.
    MixerStatistics snapshot = s.counters;
    snapshot.devicePosition = s.devicePosition();
    snapshot.themeVolume = s.channels.channel(themeChannel).volume;
    snapshot.voiceVolume = s.channels.channel(voiceChannel).volume;
    snapshot.peaks = s.channels.peaks;
    return snapshot;
}

} // namespace vorn
