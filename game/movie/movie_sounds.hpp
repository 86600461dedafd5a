#pragma once
// The sounds a movie event asks for, decoded from the movie file's containers.
//
// Loading a movie only checks that a frame's sound number lies inside the file, so the
// container it names may still be empty; it fails here, when the sound is due, with
// "invalid container reference", and a sound that does not decode with the sound record's
// own errors. The movie window plays what this returns.

#include "game/formats/movie_file.hpp"
#include "game/formats/sound_clip.hpp"
#include "game/movie/movie_player.hpp"

#include <vector>

namespace vorn {

std::vector<SoundClip> decodeMovieEventSounds(const Movie& movie, const MovieEvent& event);

} // namespace vorn
