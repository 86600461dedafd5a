#pragma once
// The game's software mixer. It owns the sound output device for the whole run and plays
// four channels into it: the looping theme (0), two sound-effect channels that compete by
// priority (1 and 2) and the voice (3). A thread of its own keeps the device's ring of four
// 10 ms buffers filled, with silence when nothing plays, so the count of mixed samples runs
// in step with the device's count of played ones. Whether a sound is still audible is
// judged against what the device has played, not against what has been mixed.
//
// Every operation takes the one lock for its whole duration. The "guarded" ones (play*,
// soundPlaying, voicePlaying) raise the message that stopped the mixer thread, if it
// stopped; the others keep working on the then silent state. Decoding and theme building
// happen on the caller's thread; the mixer thread only ever sees decoded samples.

#include "game/audio/theme_builder.hpp"
#include "game/audio/wave_out_device.hpp"
#include "game/formats/sound_clip.hpp"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace vorn {

class SoundBank;

struct MixerStatistics {
    std::uint64_t themesStarted = 0;
    std::uint64_t soundsStarted = 0;
    std::uint64_t voicesStarted = 0;
    std::uint64_t samplesQueued = 0;
    std::uint64_t devicePosition = 0;
    std::uint8_t themeVolume = 255;
    std::uint8_t voiceVolume = 255;
    std::array<std::int32_t, 4> peaks{};
};

class Mixer {
public:
    // Prepares the device's four buffers ("cannot prepare native mixer buffer") and starts
    // the mixer thread. On failure the device is closed again before the error propagates.
    explicit Mixer(std::unique_ptr<WaveOutDevice> device);
    // Stops the thread, then resets, releases and closes the device.
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Starts container `index` of `bank` on a sound-effect channel, or ignores the request
    // when a more important sound holds both (see sound_slot_choice.hpp). A priority of 0
    // means the sound's index. Failures: "sound is not in an open bank", the bank's and the
    // decoder's messages (the channels keep what they had).
    void playSound(std::shared_ptr<SoundBank> bank, std::uint32_t index, std::uint8_t volume, bool loop,
                   std::uint32_t priority, bool force);
    // Builds the bank's theme and loops it on channel 0 in place of any theme.
    // Failures: "theme is not in an open sound bank" and those of theme building.
    void playTheme(std::shared_ptr<SoundBank> bank, std::uint8_t volume);
    // Plays decoded speech once on channel 3 in place of any speech.
    void playVoice(SoundClip clip, std::uint8_t volume);

    void stopSounds();
    void stopTheme();
    void stopVoice();
    void stopAll();
    // A bank left the list of open banks: whatever still plays from it stops.
    void bankClosed(const std::shared_ptr<SoundBank>& bank);

    // The identifier of the current sound while audible, else "none".
    std::string currentSound();
    // "none" unless a theme is audible; otherwise its bank's header name, or with `chunk` the
    // identifier of the chunk the device is playing now.
    std::string currentTheme(bool chunk = false);

    // On the current sound: loop or not (a sound that finished mixing but is still audible
    // starts over when looping is turned on); its volume.
    void setSoundLoop(bool loop);
    void setSoundVolume(std::uint8_t volume);
    void setThemeVolume(std::uint8_t volume);
    void setMasterVolume(std::uint8_t volume);
    void setWaveVolume(std::uint8_t volume);

    bool soundPlaying();
    bool voicePlaying();

    MixerStatistics statistics();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace vorn
