#pragma once
// playMovie: an original movie played to its end in a modal loop on the window thread.
//
// Implements:
//  [x] attaching to the game window (its procedure replaced, the "VornNativeMovieState"
//      property marking it busy) or a window "VornNativeMovie" of its own
//  [x] the 10 ms timer 53335 driving the MovieSession
//  [x] painting the movie's image into the fit rectangle through a back buffer
//  [x] clicks to hotspots; Space, Escape, close or a click on a frame without hotspots skip
//  [x] F11 left to the game window's own handling; other input swallowed
//  [x] the two wave-out devices of the movie's own (movie_audio_device_win32.cpp)
//  [x] cleanup on every path: timer, procedure, property, devices; a quit message posted again

#include "game/movie/movie_session.hpp"

#include <filesystem>

namespace vorn {

inline constexpr unsigned movieTimerId = 53335;

// Plays the movie and every movie it chains to or calls (when the request follows chains).
// Raises the first error met, after the game window got its own procedure back:
// "invalid or busy game movie window", "cannot attach movie to game window", "cannot install
// game movie renderer", "cannot register movie window", "cannot create movie window", "cannot
// create movie timer", "cannot create window back buffer DC", "cannot allocate window back
// buffer", "cannot select window back buffer", the channel's audio errors and those of the
// movie file and player.
MovieResult playMovie(const std::filesystem::path& path, const MovieRequest& request);

} // namespace vorn
