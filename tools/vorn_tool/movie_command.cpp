// vorn_tool movie FILE: the segments, frames, hotspots and actions of a movie file.

#include "game/formats/movie_file.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

// The vertical coordinate comes first in each corner: top 10, left 20, bottom 30, right 40 prints
// as `10,20..30,40`.
void printRectangle(std::ostream& out, const MovieRectangle& r) {
    out << r.top << ',' << r.left << ".." << r.bottom << ',' << r.right;
}

int runMovie(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 1, 1, "vorn_tool movie FILE");
    // The whole movie is loaded before the first line is printed, so a file that fails to load
    // yields no partial listing.
    const Movie movie = loadMovie(toolPath(args[0]));
    out << "movie containers=" << movie.containers.slotCount() << " segments=" << movie.segments.size() << '\n';
    for (const MovieSegment& segment : movie.segments) {
        out << "segment header=" << segment.header << " width=" << segment.width << " height=" << segment.height
            << " rate=" << segment.rate << " frames=" << segment.frames.size() << " markers=" << segment.marker1
            << ',' << segment.marker2;
        // The `bed` and `loop` fields are left out altogether for a segment without a bed, so a
        // reader of this output must not count on them.
        if (segment.hasBed) {
            out << " bed=";
            for (std::size_t i = 0; i < segment.bedPlaylist.size(); ++i) out << (i ? "," : "") << segment.bedPlaylist[i];
            out << " loop=" << segment.bedLoopStart;
        }
        out << '\n';
        // Frame numbers restart at 0 in each segment, so a frame is identified only together with
        // the segment line above it.
        for (std::size_t j = 0; j < segment.frames.size(); ++j) {
            const MovieFrame& f = segment.frames[j];
            // The numbers are printed as stored, without looking up the picture or sound they
            // refer to, so a dangling reference shows up unchanged.
            out << "  frame " << j << " picture=" << f.picture << " sound=" << f.sound << " duration=" << f.duration
                << " transition=" << f.transition << " action=" << f.action << " argument=" << f.argument
                << " flags=" << f.flags << " update=";
            printRectangle(out, f.update);
            // The optional target goes last, so the fields before it keep their places whether or
            // not it is present.
            if (!f.chainTarget.empty()) out << " target=" << f.chainTarget;
            out << '\n';
            // Hotspots are indented deeper than their frame, and that nesting is the only link
            // between the two in the output.
            for (const MovieHotspot& h : f.hotspots) {
                out << "    hotspot ";
                printRectangle(out, h.rectangle);
                out << " action=" << h.action << " frame=" << h.targetFrame << " sound=" << h.sound;
                if (!h.chainTarget.empty()) out << " target=" << h.chainTarget;
                out << '\n';
            }
        }
    }
    return 0;
}

const ToolCommandRegistration registration({"movie", "FILE", runMovie});

} // namespace
} // namespace vorn::tool
