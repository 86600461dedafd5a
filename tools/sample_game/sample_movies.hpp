#pragma once
// The sample game's movies, built from a small text form (samples/tidewater/movies/*.movie)
// with the authoring library. One entry a line, '#' starts a comment line:
//
//   segment WIDTH HEIGHT RATE [MARKER1 MARKER2]   starts a segment (markers default to -1)
//   picture SEED                                   a scene picture: the next attachment number
//   sound HERTZ MILLISECONDS                       a tone at 11025 Hz: the next attachment number
//   bed ATTACHMENT...                              the segment's looping sound bed
//   frame PICTURE DURATION TRANSITION ACTION ARGUMENT FLAGS SOUND [CHAIN]
//   hotspot ACTION TOP LEFT BOTTOM RIGHT FRAME SOUND [CHAIN]   (belongs to the frame above)
//
// Attachments are numbered from 1 within their segment, as the movie file refers to them;
// every frame replaces the whole screen. Failures are std::runtime_error "FILE line N: ...".

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vorn::sample {

std::vector<std::uint8_t> buildSampleMovie(const std::filesystem::path& source);

} // namespace vorn::sample
