#pragma once
// The arithmetic of the mixer, with no lock, thread or device: four channels (0 theme, 1 and
// 2 sound effects, 3 voice), each resampled to 44100 Hz by linear interpolation, scaled by
// the wave, master and channel volumes and summed with clamping to 16 bits. The same inputs
// always give the same output samples.
//
// A channel's position is fixed point: source sample index × 44100 plus a fraction below
// 44100, advanced by the source rate per output sample.

#include "game/formats/sound_clip.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vorn {

inline constexpr std::size_t themeChannel = 0;
inline constexpr std::size_t firstSoundChannel = 1;
inline constexpr std::size_t voiceChannel = 3;
inline constexpr std::size_t mixerChannelCount = 4;

struct MixerChannel {
    std::uint32_t rate = 0;
    std::vector<std::int16_t> samples;
    std::uint64_t position = 0;
    std::uint64_t endTime = 0;   // output sample count at which a finished source ends
    std::uint64_t startTime = 0; // output sample count at which its first sample was mixed
    bool active = false;
    bool loop = false;
    bool finished = false;
    bool started = false;
    std::uint8_t volume = 255;

    // Loaded and not yet past its end as the device has played it.
    bool audible(std::uint64_t devicePosition) const {
        return active && !(finished && devicePosition >= endTime);
    }
};

class ChannelMixer {
public:
    // Loads the clip's samples (taken over) onto the channel from its first sample. A clip
    // with rate 0 or no samples raises "invalid mixer source" and leaves the channel as it was.
    void start(std::size_t channel, SoundClip&& clip, bool loop, std::uint8_t volume);

    // The channel goes idle and its samples are released.
    void stop(std::size_t channel);

    // Mixes the next `count` output samples into `out` and advances every playing channel.
    void mix(std::int16_t* out, std::size_t count);

    MixerChannel& channel(std::size_t index) { return channels_[index]; }
    const MixerChannel& channel(std::size_t index) const { return channels_[index]; }

    std::uint8_t masterVolume = 255;
    std::uint8_t waveVolume = 255;
    std::uint64_t mixedSamples = 0;                // output samples mixed so far
    std::array<std::int32_t, mixerChannelCount> peaks{}; // largest |contribution| in the last mix, per channel

private:
    void mixChannel(std::size_t index, std::int32_t* sums, std::size_t count);

    std::array<MixerChannel, mixerChannelCount> channels_;
};

} // namespace vorn
