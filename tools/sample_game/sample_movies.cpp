/*
 * Builds a movie file from a text source, making its pictures and tones in code. MovieSourceReader
 * collects segments line by line, and each later entry adds to the last segment, a hotspot to that
 * segment's last frame. Pictures and sounds go into one shared attachment list, so their order in
 * the source sets the numbers by which frames refer to them. The movie is written only after the
 * whole source has been read.
 */
#include "tools/sample_game/sample_movies.hpp"

#include "tools/authoring/movie_writer.hpp"
#include "tools/authoring/sample_pictures.hpp"
#include "tools/authoring/sound_writer.hpp"
#include "tools/sample_game/word_lines.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace vorn::sample {

namespace {

using authoring::MovieSegmentDesign;

// Evening over the harbour: dark blue through teal to warm light; 0 black, 255 white.
std::array<std::array<std::uint16_t, 3>, 256> harbourPalette() {
    // Two straight ramps meet at the middle without a jump: index 127 gives 31, 147, 187 and index
    // 128 gives 32, 148, 188. The factor 257 stretches 8 bits to the full 16, since 255 * 257 =
    // 65535.
    std::array<std::array<std::uint16_t, 3>, 256> palette{};
    for (int k = 0; k < 256; ++k) {
        const int red = k < 128 ? k / 4 : 32 + (k - 128) * 7 / 4;
        const int green = k < 128 ? 20 + k : 148 + (k - 128) * 3 / 4;
        const int blue = k < 128 ? 60 + k : 188 - (k - 128) / 2;
        palette[static_cast<std::size_t>(k)] = {static_cast<std::uint16_t>(red * 257), static_cast<std::uint16_t>(green * 257),
                                                static_cast<std::uint16_t>(blue * 257)};
    }
    return palette;
}

std::vector<std::int16_t> tone(int hertz, int milliseconds) {
    constexpr int rate = 11025;
    // The division rounds down: 500 ms give 5512 samples. The product is an int, so milliseconds
    // may go up to 194783. Zero gives an empty tone, and the loop with its division by the size
    // never runs.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(rate * milliseconds / 1000));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // Falls in a straight line from 1 to almost 0, so the tone ends near silence instead of
        // being cut off.
        const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(samples.size());
        samples[i] = static_cast<std::int16_t>(8000.0 * fade * std::sin(6.283185307179586 * hertz * static_cast<double>(i) / rate));
    }
    return samples;
}

class MovieSourceReader {
public:
    explicit MovieSourceReader(std::filesystem::path source) : source_(std::move(source)) {}

    std::vector<std::uint8_t> read() {
        forEachWordLine(source_, source_.filename().string(),
                        [this](const std::vector<std::string>& fields) { entry(fields); });
        if (segments_.empty()) throw std::runtime_error(source_.filename().string() + ": no segment");
        return authoring::writeMovie(segments_);
    }

private:
    void entry(const std::vector<std::string>& f) {
        const std::string& kind = f[0];
        if (kind == "segment") {
            if (f.size() != 4 && f.size() != 6) throw std::runtime_error("segment takes 3 or 5 fields");
            MovieSegmentDesign segment;
            segment.width = number<std::int16_t>(f[1]);
            segment.height = number<std::int16_t>(f[2]);
            segment.rate = number<std::int16_t>(f[3]);
            // Without the two extra fields the markers keep the defaults of MovieSegmentDesign.
            if (f.size() == 6) {
                segment.marker1 = number<std::int16_t>(f[4]);
                segment.marker2 = number<std::int16_t>(f[5]);
            }
            segment.palette = harbourPalette();
            segments_.push_back(std::move(segment));
        } else if (kind == "picture") {
            expect(f, 2);
            // The picture takes its size from the segment, so it always fills the area that a
            // frame's update rectangle covers.
            MovieSegmentDesign& segment = current();
            segment.attachments.push_back(authoring::encodeFrame(
                authoring::makeScenePicture(segment.width, segment.height, number<std::uint64_t>(f[1]), false)));
        } else if (kind == "sound") {
            expect(f, 3);
            current().attachments.push_back(authoring::writeSound(tone(number<int>(f[1]), number<int>(f[2])), 11025, 2));
        } else if (kind == "bed") {
            MovieSegmentDesign& segment = current();
            for (std::size_t i = 1; i < f.size(); ++i) segment.bedPlaylist.push_back(number<std::int16_t>(f[i]));
            // Counts the attachments listed so far, so the position of the bed line matters: after
            // two sounds and one picture it stores 3, and attachments added further down are not
            // included. A second bed line extends the playlist and counts again.
            segment.bedCount = static_cast<std::int16_t>(segment.attachments.size());
        } else if (kind == "frame") {
            if (f.size() != 8 && f.size() != 9) throw std::runtime_error("frame takes 7 or 8 fields");
            MovieSegmentDesign& segment = current();
            authoring::MovieFrameDesign frame;
            frame.picture = number<std::int16_t>(f[1]);
            frame.duration = number<std::uint32_t>(f[2]);
            frame.transition = number<std::int16_t>(f[3]);
            frame.action = number<std::int16_t>(f[4]);
            frame.argument = number<std::int16_t>(f[5]);
            frame.flags = number<std::uint16_t>(f[6]);
            frame.sound = number<std::int32_t>(f[7]);
            if (f.size() == 9) frame.chainTarget = f[8];
            // The order is top, left, bottom, right, so height comes before width.
            frame.update = {0, 0, segment.height, segment.width};
            segment.frames.push_back(std::move(frame));
        } else if (kind == "hotspot") {
            if (f.size() != 8 && f.size() != 9) throw std::runtime_error("hotspot takes 7 or 8 fields");
            MovieSegmentDesign& segment = current();
            // Starting a new segment also ends the reach of the previous frame: a hotspot needs a
            // frame in its own segment.
            if (segment.frames.empty()) throw std::runtime_error("hotspot outside a frame");
            authoring::MovieHotspotDesign hotspot;
            hotspot.action = number<std::int16_t>(f[1]);
            hotspot.rectangle = {number<std::int16_t>(f[2]), number<std::int16_t>(f[3]), number<std::int16_t>(f[4]),
                                 number<std::int16_t>(f[5])};
            hotspot.targetFrame = number<std::int16_t>(f[6]);
            hotspot.sound = number<std::int32_t>(f[7]);
            if (f.size() == 9) hotspot.chainTarget = f[8];
            segment.frames.back().hotspots.push_back(std::move(hotspot));
        } else {
            throw std::runtime_error("unknown entry " + kind);
        }
    }

    // The reference is good until the next segment line, which may move the vector's elements.
    MovieSegmentDesign& current() {
        if (segments_.empty()) throw std::runtime_error("entry outside a segment");
        return segments_.back();
    }

    template <typename Number> static Number number(const std::string& text) {
        Number value{};
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // The target type sets the range: 40000 is refused for a 16-bit field, and a minus sign
        // for unsigned ones such as the seed, duration and flags. Text left over after the digits
        // is refused as well.
        if (error != std::errc() || end != text.data() + text.size()) throw std::runtime_error("not a number: " + text);
        return value;
    }

    static void expect(const std::vector<std::string>& fields, std::size_t count) {
        // count includes the entry's own word, so "picture" is checked against 2 and reports 1.
        if (fields.size() != count) throw std::runtime_error(fields[0] + " takes " + std::to_string(count - 1) + " fields");
    }

    std::filesystem::path source_;
    std::vector<MovieSegmentDesign> segments_;
};

} // namespace

std::vector<std::uint8_t> buildSampleMovie(const std::filesystem::path& source) { return MovieSourceReader(source).read(); }

} // namespace vorn::sample
