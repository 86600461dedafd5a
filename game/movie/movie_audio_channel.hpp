#pragma once
// One of a movie's two sound outputs: frame and hotspot sounds on one, the segment's sound bed
// on the other. Restarting a channel replaces whatever it played with the clips of a movie
// event, all at the highest rate among them, scaled by the movie volume, on a freshly opened
// device.
//
// Failures while restarting (the channel is closed afterwards): "invalid movie bed audio",
// "resampled movie bed exceeds device buffer", "movie audio exceeds device buffer", "movie
// audio output device unavailable", "cannot prepare movie sound", "cannot submit movie sound",
// and the sound record's own errors.

#include "game/formats/movie_file.hpp"
#include "game/formats/sound_clip.hpp"
#include "game/movie/movie_audio_device.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace vorn {

// Longest clip a device buffer takes once resampled, in samples, and in bytes before that.
inline constexpr std::uint64_t movieResampledClipLimit = 0x7FFFFFFF;
inline constexpr std::uint64_t movieClipByteLimit = 0xFFFFFFFF;

// The clips at the highest rate among them, each resampled on its own as themes are (so every
// clip keeps its own buffer), then scaled by `volume` (255 leaves samples as they are).
std::vector<SoundClip> prepareMovieClips(std::vector<SoundClip> clips, std::uint8_t volume);

class MovieAudioChannel {
public:
    explicit MovieAudioChannel(MovieAudioOpener opener) : opener_(std::move(opener)) {}
    ~MovieAudioChannel() { close(); }
    MovieAudioChannel(const MovieAudioChannel&) = delete;
    MovieAudioChannel& operator=(const MovieAudioChannel&) = delete;

    // Plays the movie's sound containers in order, the buffers from `loopStart` on repeating
    // forever when `looping`. With no containers the channel stays closed. Returns the number
    // of samples queued.
    std::uint64_t restart(const Movie& movie, const std::vector<std::uint32_t>& containers, bool looping,
                          std::uint64_t loopStart, std::uint8_t volume);
    // Resets and closes the device and drops the clips.
    void close();

    bool isOpen() const { return device_ != nullptr; }
    // Open, holding clips, and the last one not yet handed back by the device.
    bool playing();
    // Samples the device played since it opened; 0 when closed.
    std::uint64_t playedSamples();

private:
    MovieAudioOpener opener_;
    std::vector<SoundClip> clips_;
    std::unique_ptr<MovieAudioDevice> device_;
};

} // namespace vorn
