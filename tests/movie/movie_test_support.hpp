#pragma once
// Authored movies for the player's tests: segments of real frame-stream pictures whose
// pixels are all different, so a canvas shows which picture pixel landed where.

#include "game/formats/movie_file.hpp"
#include "game/formats/resource_container.hpp"
#include "game/movie/movie_player.hpp"
#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/movie_writer.hpp"

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::testing {

// Pixel values 1..254 by position, shifted by seed; never 0 (the empty canvas).
inline authoring::IndexedFrame patternPicture(std::int32_t width, std::int32_t height, int seed) {
    authoring::IndexedFrame picture;
    picture.width = width;
    picture.height = height;
    for (std::int32_t i = 0; i < width * height; ++i)
        picture.pixels.push_back(static_cast<std::uint8_t>((i + seed * 37) % 254 + 1));
    return picture;
}

// A segment of `width` × `height` with `pictures` pattern pictures as attachments 1..n, a
// palette whose every entry is distinct, and no frames yet.
inline authoring::MovieSegmentDesign patternSegment(std::int16_t width, std::int16_t height, int pictures) {
    authoring::MovieSegmentDesign segment;
    segment.width = width;
    segment.height = height;
    for (std::size_t k = 0; k < 256; ++k) {
        const auto v = static_cast<std::uint16_t>(k);
        segment.palette[k] = {static_cast<std::uint16_t>(v * 257), static_cast<std::uint16_t>(0xFFFF - v * 200),
                              static_cast<std::uint16_t>(v * 131)};
    }
    for (int p = 0; p < pictures; ++p) segment.attachments.push_back(authoring::encodeFrame(patternPicture(width, height, p)));
    return segment;
}

// A frame showing picture `picture` (1-based attachment) over the whole screen.
inline authoring::MovieFrameDesign fullFrame(const authoring::MovieSegmentDesign& segment, std::int16_t picture,
                                             std::int16_t transition = 16) {
    authoring::MovieFrameDesign frame;
    frame.picture = picture;
    frame.transition = transition;
    frame.update = {0, 0, segment.height, segment.width};
    return frame;
}

// Frames that go on to the next frame when they end (action 2; action 1 would end the movie
// before the last frame). The last frame keeps its action.
inline void linkFrames(authoring::MovieSegmentDesign& segment) {
    for (std::size_t j = 0; j + 1 < segment.frames.size(); ++j) {
        segment.frames[j].action = movieGoToFrame;
        segment.frames[j].argument = static_cast<std::int16_t>(j + 1);
    }
}

inline Movie movieFromDesign(const std::vector<authoring::MovieSegmentDesign>& segments) {
    const std::vector<std::uint8_t> file = authoring::writeMovie(segments);
    return parseMovie(parseContainer({file.data(), file.size()}));
}

// A loaded movie with a player on it; the movie lives as long as the player.
struct PlayedMovie {
    explicit PlayedMovie(const std::vector<authoring::MovieSegmentDesign>& segments)
        : movie(std::make_unique<Movie>(movieFromDesign(segments))), player(*movie) {}
    std::unique_ptr<Movie> movie;
    MoviePlayer player;
};

template <typename Action> std::string failureOf(Action&& action) {
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no failure";
}

} // namespace vorn::testing
