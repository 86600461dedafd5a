#pragma once
// A wave-out device of a movie's own behind MovieAudioDevice.
//
// Implements: opening the default device for PCM mono 16-bit at the clips' rate without
// notification, one prepared header per clip with the loop flags and an endless loop count,
// writing, the done flag, the played-sample position, and reset, unprepare and close on
// destruction.

#include "game/movie/movie_audio_device.hpp"

#include <cstdint>
#include <memory>

namespace vorn {

// Nothing when the device cannot be opened.
std::unique_ptr<MovieAudioDevice> openMovieAudioDevice(std::uint32_t rate);

} // namespace vorn
