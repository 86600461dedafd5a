#include "game/audio/channel_mixer.hpp"

#include "game/audio/wave_out_device.hpp"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace vorn {

namespace {

constexpr std::int64_t fractionScale = mixerOutputRate;
constexpr std::int64_t fullVolumeCube = 255 * 255 * 255;
// Sums are kept per block on the stack so mixing never allocates on the mixer thread.
constexpr std::size_t blockSamples = 512;

} // namespace

void ChannelMixer::start(std::size_t index, SoundClip&& clip, bool loop, std::uint8_t volume) {
    if (clip.rate == 0 || clip.samples.empty()) throw std::runtime_error("invalid mixer source");
    MixerChannel& channel = channels_[index];
    channel.rate = clip.rate;
    channel.samples = std::move(clip.samples);
    channel.position = 0;
    channel.endTime = 0;
    channel.startTime = 0;
    channel.active = true;
    channel.finished = false;
    channel.started = false;
    channel.loop = loop;
    channel.volume = volume;
}

void ChannelMixer::stop(std::size_t index) {
    MixerChannel& channel = channels_[index];
    channel.active = false;
    channel.samples = {};
}

void ChannelMixer::mix(std::int16_t* out, std::size_t count) {
    peaks.fill(0);
    std::int32_t sums[blockSamples];
    for (std::size_t done = 0; done < count;) {
        const std::size_t block = std::min(blockSamples, count - done);
        std::fill(sums, sums + block, 0);
        // Channels are independent until they are summed, so mixing them one after another
        // over the block gives the same samples as mixing them sample by sample.
        for (std::size_t c = 0; c < mixerChannelCount; ++c) mixChannel(c, sums, block);
        for (std::size_t i = 0; i < block; ++i)
            out[done + i] = static_cast<std::int16_t>(std::clamp<std::int32_t>(sums[i], -32768, 32767));
        done += block;
        mixedSamples += block;
    }
}

void ChannelMixer::mixChannel(std::size_t index, std::int32_t* sums, std::size_t count) {
    MixerChannel& channel = channels_[index];
    if (!channel.active || channel.finished) return;
    if (!channel.started) {
        channel.startTime = mixedSamples;
        channel.started = true;
    }
    const std::int16_t* x = channel.samples.data();
    const std::uint64_t n = channel.samples.size();
    const std::int64_t gain = std::int64_t{waveVolume} * masterVolume * channel.volume;
    std::int32_t peak = peaks[index];
    // The position kept as whole source index and fraction, stepped without dividing.
    std::uint64_t k = channel.position / fractionScale;
    std::uint64_t fraction = channel.position % fractionScale;
    const std::uint64_t stepWhole = channel.rate / fractionScale, stepPart = channel.rate % fractionScale;
    for (std::size_t i = 0; i < count; ++i) {
        std::uint64_t k1 = k + 1;
        // A looping source leads into its first sample; a finishing one holds its last.
        if (k1 >= n) k1 = channel.loop ? 0 : k;
        std::int64_t v = x[k] + (std::int64_t{x[k1]} - x[k]) * static_cast<std::int64_t>(fraction) / fractionScale;
        v = v * gain / fullVolumeCube;
        const std::int32_t contribution = static_cast<std::int32_t>(v);
        peak = std::max(peak, contribution < 0 ? -contribution : contribution);
        sums[i] += contribution;
        k += stepWhole;
        fraction += stepPart;
        if (fraction >= fractionScale) {
            fraction -= fractionScale;
            ++k;
        }
        if (k >= n) {
            if (channel.loop) {
                k %= n;
            } else {
                channel.finished = true;
                channel.endTime = mixedSamples + i + 1;
                break;
            }
        }
    }
    channel.position = k * fractionScale + fraction;
    peaks[index] = peak;
}

} // namespace vorn
