/*
 * Converts a movie's sound containers to clips of one rate and volume and hands them to a newly
 * opened device as one run of buffers. restart closes the old output, decodes and converts
 * everything, and only then opens the new device, so bad sound data throws before any device is
 * opened. The device reads samples in place, so clips_ must not change while device_ lives, and
 * both restart and close are ordered around that.
 */
#include "game/movie/movie_audio_channel.hpp"

#include "game/audio/theme_builder.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

std::vector<SoundClip> prepareMovieClips(std::vector<SoundClip> clips, std::uint8_t volume) {
    std::uint32_t rate = 0;
    for (const SoundClip& clip : clips) rate = std::max(rate, clip.rate);
    for (SoundClip& clip : clips) {
        if (clip.rate != rate) {
            // Checked only for clips that need resampling; a rate of 0 or an empty clip gives the
            // resampler nothing to work from.
            if (clip.rate == 0 || clip.samples.empty()) throw std::runtime_error("invalid movie bed audio");
            const std::uint64_t length = themeChunkLength(clip.samples.size(), clip.rate, rate);
            if (length > movieResampledClipLimit)
                throw std::runtime_error("resampled movie bed exceeds device buffer");
            std::vector<std::int16_t> resampled(static_cast<std::size_t>(length));
            resampleChunkInto(clip.samples, clip.rate, rate, length, resampled.data());
            clip.samples = std::move(resampled);
            clip.rate = rate;
        }
        if (static_cast<std::uint64_t>(clip.samples.size()) * sizeof(std::int16_t) > movieClipByteLimit)
            throw std::runtime_error("movie audio exceeds device buffer");
        // The product is computed as int, so it cannot overflow, and the division truncates toward
        // zero: volume 128 turns -32768 into -16448.
        if (volume != 255)
            for (std::int16_t& sample : clip.samples) sample = static_cast<std::int16_t>(volume * sample / 255);
    }
    return clips;
}

std::uint64_t MovieAudioChannel::restart(const Movie& movie, const std::vector<std::uint32_t>& containers,
                                         bool looping, std::uint64_t loopStart, std::uint8_t volume) {
    close();
    if (containers.empty()) return 0;
    std::vector<SoundClip> clips;
    clips.reserve(containers.size());
    for (std::uint32_t container : containers) clips.push_back(decodeSound(movie.containers.record(container)));
    clips = prepareMovieClips(std::move(clips), volume);

    std::unique_ptr<MovieAudioDevice> device = opener_ ? opener_(clips.front().rate) : nullptr;
    if (!device) throw std::runtime_error("movie audio output device unavailable");
    // The clips reach their final place before prepare is given pointers to their samples.
    clips_ = std::move(clips);
    device_ = std::move(device);
    // The loader keeps a bed's loop start inside its playlist; one outside it loops nothing.
    const bool loops = looping && loopStart < clips_.size();
    std::uint64_t queued = 0;
    for (std::size_t i = 0; i < clips_.size(); ++i) {
        const auto bytes = static_cast<std::uint32_t>(clips_[i].samples.size() * sizeof(std::int16_t)) & ~1u;
        // With three clips and loopStart 1, clip 0 plays once, clip 1 opens the loop and clip 2
        // closes it.
        if (!device_->prepare(i, clips_[i].samples.data(), bytes, loops && i == loopStart,
                              loops && i + 1 == clips_.size())) {
            close();
            throw std::runtime_error("cannot prepare movie sound");
        }
        queued += clips_[i].samples.size();
    }
    // Submitting starts only when every buffer is prepared, so a refused prepare fails before
    // anything is queued.
    for (std::size_t i = 0; i < clips_.size(); ++i)
        if (!device_->submit(i)) {
            close();
            throw std::runtime_error("cannot submit movie sound");
        }
    return queued;
}

void MovieAudioChannel::close() {
    device_.reset(); // before the clips its buffers point into
    clips_.clear();
}

bool MovieAudioChannel::playing() { return device_ && !clips_.empty() && !device_->done(clips_.size() - 1); }

std::uint64_t MovieAudioChannel::playedSamples() { return device_ ? device_->playedSamples() : 0; }

} // namespace vorn
