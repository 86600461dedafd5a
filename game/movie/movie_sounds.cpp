/*
 * Decodes an event's containers in their listed order; one that fails throws, so the caller gets
 * no partial list.
 */
#include "game/movie/movie_sounds.hpp"

namespace vorn {

std::vector<SoundClip> decodeMovieEventSounds(const Movie& movie, const MovieEvent& event) {
    std::vector<SoundClip> clips;
    clips.reserve(event.containers.size());
    for (std::uint32_t container : event.containers) clips.push_back(decodeSound(movie.containers.record(container)));
    return clips;
}

} // namespace vorn
