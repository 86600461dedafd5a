// vorn_tool movie-frames FILE OUTDIR: every frame picture of a movie as a PNG file,
// "segment-S-frame-J.png", decoded in play order into one buffer (pictures build on the
// previous one) and shown through the segment's palette at the segment's size.

#include "game/formats/frame_stream.hpp"
#include "game/formats/movie_file.hpp"
#include "game/app/png_export.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

std::vector<std::uint8_t> throughPalette(const FrameBuffer& buffer, const MovieSegment& segment) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(segment.width * segment.height * 3));
    for (std::int32_t y = 0; y < segment.height; ++y)
        for (std::int32_t x = 0; x < segment.width; ++x) {
            const MovieColour& colour = segment.palette[buffer.pixels[static_cast<std::size_t>(y * buffer.width + x)]];
            for (std::uint16_t channel : {colour.red, colour.green, colour.blue})
                rgb.push_back(static_cast<std::uint8_t>(channel >> 8));
        }
    return rgb;
}

int runMovieFrames(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 2, 2, "vorn_tool movie-frames FILE OUTDIR");
    const Movie movie = loadMovie(toolPath(args[0]));
    const std::filesystem::path folder = toolPath(args[1]);
    std::filesystem::create_directories(folder);
    FrameBuffer buffer;
    for (std::size_t s = 0; s < movie.segments.size(); ++s) {
        const MovieSegment& segment = movie.segments[s];
        for (std::size_t j = 0; j < segment.frames.size(); ++j) {
            decodeFrame(buffer, movie.containers.record(segment.frames[j].picture));
            const std::string name = "segment-" + std::to_string(s) + "-frame-" + std::to_string(j) + ".png";
            writePng(folder / name, segment.width, segment.height, 3, throughPalette(buffer, segment));
            out << "wrote " << name << '\n';
        }
    }
    return 0;
}

const ToolCommandRegistration registration({"movie-frames", "FILE OUTDIR", runMovieFrames});

} // namespace
} // namespace vorn::tool
