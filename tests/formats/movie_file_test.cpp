/*
 * Builds movie files from editable segment designs, parses them back and checks either the loaded
 * fields or the exact error text. The tests start from one valid base segment or a small design of
 * their own, change a few fields and pass the result through the writer, the container parser and
 * the movie parser in turn. Expected container numbers follow from the layout: a segment's header
 * comes first and its attachments follow, with references counted from that header. The last test
 * carries on into the frame decoder, which needs one buffer kept across the frames.
 */
#include "game/formats/frame_stream.hpp"
#include "game/formats/movie_file.hpp"
#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/movie_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace vorn {
namespace {

using namespace authoring;
using Bytes = std::vector<std::uint8_t>;

// One segment, 16 × 8, two frames; attachments: 1 picture, 2 sound, 3 sound.
MovieSegmentDesign baseSegment() {
    // With its header a base segment fills four containers, so in a file of several the headers
    // lie at 0, 4 and 8. Tests that change the number of attachments must recompute the references
    // they expect.
    MovieSegmentDesign s;
    // Entries 0 and 255 get colours other than black and white so that the reader's override of
    // both shows up in the results.
    s.palette[0] = {1, 2, 3};
    s.palette[7] = {100, 200, 300};
    s.palette[255] = {4, 5, 6};
    // The stub takes rows before width, so 8, 16 matches a segment 16 wide and 8 high.
    s.attachments = {moviePictureStub(8, 16), writeSound({0, 32}, 8000, 2), writeSound({0}, 8000, 1)};
    MovieFrameDesign first;
    first.duration = 10;
    first.sound = -2;
    first.update = {0, 0, 8, 16};
    // After the action and rectangle come the sound and then the target frame: the second hotspot
    // has sound 3 and target 1. Actions 1 to 5 appear once each, so 6 is the first value past
    // them.
    first.hotspots = {
        {1, {0, 0, 4, 4}, 0, 0, ""},
        {2, {1, 1, 5, 5}, 3, 1, ""},
        {3, {2, 2, 6, 6}, 0, 0, "other.mov"},
        {4, {3, 3, 7, 7}, -2, 5, "help.mov"},
        {5, {4, 4, 8, 8}, 0, 0, ""},
    };
    MovieFrameDesign second;
    // Action 3 goes with a chain target; clearing the name while keeping the action is one of the
    // error cases below.
    second.action = 3;
    second.chainTarget = "next.mov";
    second.flags = 0x0A;
    s.frames = {first, second};
    return s;
}

// The file bytes die when this returns, so the movie must hold its own copy of the records; the
// last test reads them afterwards.
Movie parse(const std::vector<MovieSegmentDesign>& segments) {
    const Bytes file = writeMovie(segments);
    return parseMovie(parseContainer({file.data(), file.size()}));
}

// Gives the error text, or "loaded" when parsing succeeds, so one table can hold both outcomes. An
// exception not derived from runtime_error passes through and fails the test.
std::string parseError(const std::vector<MovieSegmentDesign>& segments) {
    try {
        parse(segments);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "loaded";
}

TEST(MovieFile, ReadsSegmentsFramesAndHotspots) {
    MovieSegmentDesign second = baseSegment();
    second.rate = 5;
    second.marker1 = 1;
    // Bed entries resolve as header + base + entry. This segment's header is container 4, so with
    // base 1 the playlist 1, 2, 1 becomes 6, 7, 6.
    second.bedCount = 2;
    second.bedBase = 1;
    second.bedPlaylist = {1, 2, 1};
    // The last valid index of a three-entry playlist, which must come through unchanged; values
    // outside the list are tried further down.
    second.bedLoopStart = 2;
    const Movie movie = parse({baseSegment(), second});
    ASSERT_EQ(movie.segments.size(), 2u);

    const MovieSegment& a = movie.segments[0];
    EXPECT_EQ(a.header, 0u);
    EXPECT_EQ(a.rate, 3); // 0 means 3
    EXPECT_EQ(a.width, 16);
    EXPECT_EQ(a.palette[0].red, 0); // forced black and white
    EXPECT_EQ(a.palette[255].blue, 65535);
    EXPECT_EQ(a.palette[7].blue, 300);
    EXPECT_FALSE(a.hasBed);
    ASSERT_EQ(a.frames.size(), 2u);
    const MovieFrame& f = a.frames[0];
    EXPECT_EQ(f.picture, 1u);
    EXPECT_EQ(f.sound, 2u); // -2 names container 0 + 2
    EXPECT_EQ(f.duration, 10u);
    ASSERT_EQ(f.hotspots.size(), 5u);
    EXPECT_EQ(f.hotspots[1].targetFrame, 1);
    // Sound 3 was written as a positive number and resolves just as the negative form does, by its
    // magnitude.
    EXPECT_EQ(f.hotspots[1].sound, 3u);
    EXPECT_EQ(f.hotspots[2].chainTarget, "other.mov");
    EXPECT_EQ(f.hotspots[2].targetFrame, 0);
    EXPECT_EQ(f.hotspots[3].targetFrame, 5);
    EXPECT_EQ(f.hotspots[3].chainTarget, "help.mov");
    EXPECT_EQ(f.hotspots[4].rectangle.left, 4);
    EXPECT_EQ(a.frames[1].chainTarget, "next.mov");
    EXPECT_EQ(a.frames[1].flags, 0x0A);

    const MovieSegment& b = movie.segments[1];
    EXPECT_EQ(b.header, 4u); // references are relative to it
    // Picture 1 of the segment at container 4 is container 4 + 1 = 5, and hotspot sound 3 is 4 + 3
    // = 7.
    EXPECT_EQ(b.frames[0].picture, 5u);
    EXPECT_EQ(b.frames[0].hotspots[1].sound, 7u);
    EXPECT_TRUE(b.hasBed);
    EXPECT_EQ(b.bedPlaylist, (std::vector<std::uint32_t>{6, 7, 6}));
    EXPECT_EQ(b.bedLoopStart, 2u);
    EXPECT_EQ(b.marker1, 1);
}

// Each case makes one change to a valid segment and names the exact message, or "loaded" where the
// value is allowed. Many sit right at a limit: a single segment has containers 0 to 3, so sound 4
// is the first out of range. A frame count of 40 is within the permitted count, but its records
// run past the header's bytes. A playlist length of 200 is accepted as long as the segment has no
// bed.
TEST(MovieFile, ValidationMessages) {
    using Change = std::function<void(MovieSegmentDesign&)>;
    struct Case {
        const char* name;
        Change change;
        const char* message;
    };
    // The explicit reference return type matters: without it the lambda would return a copy and
    // the cases would change nothing in the segment. The cases capture this helper by value.
    auto frame0 = [](MovieSegmentDesign& s) -> MovieFrameDesign& { return s.frames[0]; };
    const Case cases[] = {
        {"next 0 ends the chain", [](auto& s) { s.nextSegment = 0; }, "loaded"},
        {"version", [](auto& s) { s.version = 2; }, "unsupported movie header version"},
        {"height 481", [](auto& s) { s.height = 481; }, "invalid movie dimensions"},
        {"width 0", [](auto& s) { s.width = 0; }, "invalid movie dimensions"},
        {"origin", [](auto& s) { s.originY = 1; }, "unsupported movie screen origin"},
        {"rate -1", [](auto& s) { s.rate = -1; }, "negative movie rate"},
        {"4097 frames", [](auto& s) { s.frameCount = 4097; }, "invalid movie frame count"},
        {"0 frames", [](auto& s) { s.frameCount = 0; }, "invalid movie frame count"},
        {"frame record cut", [](auto& s) { s.frameCount = 40; }, "byte range outside resource"},
        {"hotspot count -1", [=](auto& s) { frame0(s).hotspotCount = 0xFFFF; }, "invalid movie hotspot count"},
        {"hotspot action 6", [=](auto& s) { frame0(s).hotspots[0].action = 6; }, "unsupported movie hotspot action"},
        {"empty hotspot", [=](auto& s) { frame0(s).hotspots[4].rectangle.right = 4; }, "empty movie hotspot rectangle"},
        {"hotspot sound", [=](auto& s) { frame0(s).hotspots[1].sound = 4; }, "movie hotspot sound out of range"},
        {"hotspot sound naming a picture container", [=](auto& s) { frame0(s).hotspots[1].sound = 1; }, "loaded"},
        {"hotspot chain", [=](auto& s) { frame0(s).hotspots[2].chainTarget.clear(); }, "empty hotspot movie chain target"},
        {"hotspot list past the end", [=](auto& s) { frame0(s).hotspotOffset = 100000; }, "byte range outside resource"},
        {"transition 13", [=](auto& s) { frame0(s).transition = 13; }, "unsupported movie transition effect"},
        {"transition 19", [=](auto& s) { frame0(s).transition = 19; }, "unsupported movie transition effect"},
        {"transition 18", [=](auto& s) { frame0(s).transition = 18; }, "loaded"},
        {"action 0", [=](auto& s) { frame0(s).action = 0; }, "unsupported movie frame action"},
        {"flags 0x20", [=](auto& s) { frame0(s).flags = 0x20; }, "unknown movie frame flags"},
        {"picture 0", [=](auto& s) { frame0(s).picture = 0; }, "invalid movie picture reference"},
        {"picture past the end", [=](auto& s) { frame0(s).picture = 9; }, "invalid container reference"},
        {"picture rows", [](auto& s) { s.attachments[0] = moviePictureStub(7, 16); }, "movie picture dimensions differ from segment"},
        {"picture narrower", [](auto& s) { s.attachments[0] = moviePictureStub(8, 15); }, "movie picture dimensions differ from segment"},
        {"frame sound", [=](auto& s) { frame0(s).sound = 4; }, "movie sound reference out of range"},
        {"frame sound negative", [=](auto& s) { frame0(s).sound = -4; }, "movie sound reference out of range"},
        {"frame chain", [](auto& s) { s.frames[1].chainTarget.clear(); }, "empty movie chain target"},
        {"bed base", [](auto& s) { s.bedBase = -1; }, "negative movie sound bank"},
        {"bed playlist 65", [](auto& s) { s.bedCount = 1; s.bedPlaylistLength = 65; }, "movie bed playlist outside header"},
        {"no bed, long playlist", [](auto& s) { s.bedPlaylistLength = 200; }, "loaded"},
        {"bed entry", [](auto& s) { s.bedCount = 1; s.bedPlaylist = {2}; }, "movie bed entry outside bank"},
        {"next -1", [](auto& s) { s.nextSegment = -1; }, "negative next movie segment"},
    };
    for (const Case& c : cases) {
        // A fresh segment for each case keeps one change from leaking into the next.
        MovieSegmentDesign segment = baseSegment();
        c.change(segment);
        EXPECT_EQ(parseError({segment}), c.message) << c.name;
    }
}

// Segment headers of three base segments lie at containers 0, 4 and 8. A chain that comes
// back to a segment it has read fails instead of playing forever; a link of 0 always ends the
// chain, so no chain can come back to the first segment.
TEST(MovieFile, SegmentCycles) {
    // Links are container numbers, not segment indices. In the last case the reader goes 0, 8, 4
    // and then meets 8 again, so a check that merely looked for links pointing backwards in the
    // file would not be enough.
    struct Case {
        const char* name;
        std::vector<std::int16_t> links;   // next-segment field of each segment
        const char* message;
        std::vector<std::uint64_t> headers; // the loaded chain, when it loads
    };
    const Case cases[] = {
        {"straight chain", {4, 8, 0}, "loaded", {0, 4, 8}},
        {"out of storage order", {8, 0, 4}, "loaded", {0, 8, 4}},
        {"0 from the second ends the chain, not a way back to the first", {4, 0, 4}, "loaded", {0, 4}},
        {"second links to itself", {4, 4, 0}, "cyclic movie segment chain", {}},
        {"third links back to the second", {4, 8, 4}, "cyclic movie segment chain", {}},
        {"second links back to the third, read before it", {8, 8, 4}, "cyclic movie segment chain", {}},
    };
    for (const Case& c : cases) {
        // The three segments differ in nothing but their links, so the header number is what tells
        // them apart in the loaded chain.
        std::vector<MovieSegmentDesign> segments(3, baseSegment());
        for (std::size_t i = 0; i < 3; ++i) segments[i].nextSegment = c.links[i];
        EXPECT_EQ(parseError(segments), c.message) << c.name;
        // An empty list marks a chain expected to fail; parsing it again below would throw out of
        // the test.
        if (c.headers.empty()) continue;
        std::vector<std::uint64_t> headers;
        for (const MovieSegment& segment : parse(segments).segments) headers.push_back(segment.header);
        EXPECT_EQ(headers, c.headers) << c.name;
    }
}

TEST(MovieFile, WidthsAndBedLoop) {

    // For a segment 637 wide, picture rows of 637 to 640 are accepted. The loop also tries 636,
    // one too narrow, and 641, one too wide.
    for (int rowWidth = 636; rowWidth <= 641; ++rowWidth) {
        MovieSegmentDesign wide = baseSegment();
        wide.width = 637;
        wide.attachments[0] = moviePictureStub(8, static_cast<std::uint16_t>(rowWidth));
        const bool accepted = rowWidth >= 637 && rowWidth <= 640;
        EXPECT_EQ(parseError({wide}), accepted ? "loaded" : "movie picture dimensions differ from segment") << rowWidth;
    }

    // The playlist has three entries, so valid starts are 0 to 2. A start just outside either end
    // is not an error: the bed loops from entry 0.
    for (std::int32_t loopStart : {-1, 3}) {
        MovieSegmentDesign bed = baseSegment();
        bed.bedCount = 2;
        bed.bedPlaylist = {1, 2, 2};
        bed.bedLoopStart = loopStart;
        EXPECT_EQ(parse({bed}).segments[0].bedLoopStart, 0u) << loopStart;
    }
}

// Pictures made by the frame-stream writer decode through the movie's references in play
// order, each building on the one before, at a row width rounded up from the segment width.
TEST(MovieFile, FrameWriterPicturesDecodeInPlayOrder) {
    std::vector<IndexedFrame> pictures;
    for (int j = 0; j < 3; ++j) {
        // Rows are 14 wide while the segment below says 13, so the comparison must count 14 × 6 =
        // 84 pixels.
        IndexedFrame picture{14, 6, std::vector<std::uint8_t>(14 * 6), {}};
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            picture.pixels[i] = static_cast<std::uint8_t>(i % 13 < 5 ? 7 : (i + static_cast<std::size_t>(j)) % 256);
        pictures.push_back(picture);
    }
    MovieSegmentDesign segment;
    segment.width = 13;
    segment.height = 6;
    for (auto& record : encodeFrameSequence(pictures)) segment.attachments.push_back(std::move(record));
    // References start at 1 because container 0 is the segment header, so frame j shows the j-th
    // encoded record.
    for (std::int16_t j = 1; j <= 3; ++j) {
        MovieFrameDesign frame;
        frame.picture = j;
        segment.frames.push_back(frame);
    }
    const Movie movie = parse({segment});
    // One buffer for all three frames: a new one for each would take away the earlier picture that
    // the next record relies on.
    FrameBuffer buffer;
    for (std::size_t j = 0; j < 3; ++j) {
        decodeFrame(buffer, movie.containers.record(movie.segments[0].frames[j].picture));
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.pixels.begin(), buffer.pixels.begin() + 14 * 6), pictures[j].pixels) << j;
    }
}

} // namespace
} // namespace vorn
