// A movie session driven as the movie window drives it: ticks, skips, closes, clicks through
// the fit rectangle, chained and called movies, and the audio events on the two channels.

#include "game/movie/movie_session.hpp"
#include "tests/movie/fake_movie_audio.hpp"
#include "tests/movie/movie_test_support.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using authoring::MovieFrameDesign;
using authoring::MovieSegmentDesign;
using testing::FakeMovieAudio;
using testing::fullFrame;
using testing::patternSegment;

// Time stands still until a test writes `now`, so a test can pin the exact tick at which a frame
// ends.
class FakeClock final : public MovieClock {
public:
    std::uint64_t ticks() override { return now; }
    std::uint64_t now = 0;
};

// A sawtooth that climbs from 0 to 3584 in steps of 512 and repeats after eight samples. Seven of
// each eight values are nonzero, so a buffer silenced by the volume can be told from an untouched
// one.
std::vector<std::int16_t> tone(std::size_t count) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < count; ++i) samples.push_back(static_cast<std::int16_t>((i % 8) * 512));
    return samples;
}

// Frames of a 64 × 48 movie at rate 2, each showing picture 1.
MovieSegmentDesign segmentWithFrames(std::size_t frames) {
    // The pattern segment arrives with its single picture as attachment 1 and no frames, so sounds
    // that a test appends are numbered from 2.
    MovieSegmentDesign segment = patternSegment(64, 48, 1);
    segment.rate = 2;
    for (std::size_t i = 0; i < frames; ++i) segment.frames.push_back(fullFrame(segment, 1));
    // Linking needs the complete frame list, because it gives each frame but the last a jump to
    // its successor. The last keeps its default action, which ends the movie.
    testing::linkFrames(segment);
    return segment;
}

// A hotspot covering movie pixels (0, 0) to (10, 10) that ends the movie.
void addHotspot(MovieFrameDesign& frame) {
    authoring::MovieHotspotDesign hotspot;
    hotspot.rectangle = {0, 0, 10, 10};
    hotspot.action = movieContinue;
    frame.hotspots.push_back(hotspot);
}

// Holds what one session needs. `session` is declared last, so it is destroyed first, while the
// audio, the clock and the folder still exist.
struct SessionFixture {
    void write(const std::string& name, const std::vector<MovieSegmentDesign>& segments) {
        testing::writeFile(folder / name, authoring::writeMovie(segments));
    }
    // Settings in `request` have to be made before this call, since the session is constructed
    // from it here. A second call would destroy the earlier session and leave references to it
    // dangling.
    MovieSession& start(const std::string& name) {
        session = std::make_unique<MovieSession>(request, clock, audio.opener());
        session->start(folder / name);
        return *session;
    }
    // Ticks until play ends (or `limit` ticks passed).
    void runOut(std::uint64_t limit = 200) {
        // The clock moves before the tick, so the first tick comes one past the current time.
        // Reaching `limit` is not reported here; a test that cares has to check `running()` or the
        // result itself.
        for (std::uint64_t i = 0; i < limit && session->running(); ++i) {
            ++clock.now;
            session->tick();
        }
    }

    testing::TempFolder folder;
    FakeClock clock;
    FakeMovieAudio audio;
    MovieRequest request;
    std::unique_ptr<MovieSession> session;
};

TEST(MovieSession, PlaysToTheEndAndCountsFrameChanges) {
    SessionFixture f;
    f.write("a.mov", {segmentWithFrames(3)});
    MovieSession& session = f.start("a.mov");
    f.runOut();
    EXPECT_FALSE(session.running());
    const MovieResult& result = session.result();
    EXPECT_TRUE(result.completed);
    EXPECT_EQ(result.skipped, 0u);
    EXPECT_FALSE(result.closed);
    EXPECT_FALSE(result.embedded);
    EXPECT_EQ(result.moviesLoaded, 1u);
    EXPECT_EQ(result.frameChanges, 3u); // the load, then frames 1 and 2
    EXPECT_EQ(f.clock.now, 6u);         // three frames of two ticks
}

TEST(MovieSession, SoundsGoToTheirChannelsAndStopWithTheMovie) {
    SessionFixture f;
    MovieSegmentDesign segment = segmentWithFrames(2);
    segment.attachments.push_back(authoring::writeSound(tone(100), 11025, 1)); // 2: frame sound
    segment.attachments.push_back(authoring::writeSound(tone(60), 22050, 1));  // 3: bed
    segment.attachments.push_back(authoring::writeSound(tone(40), 22050, 1));  // 4: bed
    segment.frames[0].sound = 2;
    // Playlist entries count from the bed base: entry 1 is attachment 2 + 1 = 3 and entry 2 is
    // attachment 4. The frame sound at attachment 2 stays outside the bed.
    segment.bedBase = 2;
    segment.bedCount = 2;
    segment.bedPlaylist = {1, 2};
    // The loop covers just the second playlist entry, so in the log below buffer 1 carries the
    // loop marks and buffer 0 has none.
    segment.bedLoopStart = 1;
    f.write("a.mov", {segment});
    f.request.volume = 0;
    // The log gives buffer sizes in bytes at two bytes a sample: 60 samples make 120, 40 make 80
    // and 100 make 200.
    MovieSession& session = f.start("a.mov");
    // The bed starts with the segment, then the first frame's sound.
    EXPECT_EQ(f.audio.log, (std::vector<std::string>{"open 22050", "prepare 0 120 loop=0/0", "prepare 1 80 loop=1/1",
                                                     "submit 0", "submit 1", "open 11025", "prepare 0 200 loop=0/0",
                                                     "submit 0"}));
    EXPECT_EQ(f.audio.buffers[0], std::vector<std::int16_t>(100, 0)); // volume 0 silences
    EXPECT_EQ(f.audio.openDevices, 2);
    // Both open devices report this position, so the total at the end is 7 + 7 = 14.
    f.audio.position = 7;
    f.runOut();
    const MovieResult& result = session.result();
    EXPECT_EQ(result.soundBedsStarted, 1u);
    EXPECT_EQ(result.frameSoundsStarted, 1u);
    // Each sound counts once when it is queued; the looping of the bed's second sound adds
    // nothing.
    EXPECT_EQ(result.samplesQueued, 100u + 60u + 40u);
    EXPECT_EQ(result.samplesPlayed, 14u); // both devices' positions when the movie ended
    EXPECT_EQ(f.audio.openDevices, 0);
    session.finish(); // nothing left to count
    EXPECT_EQ(session.result().samplesPlayed, 14u);
}

TEST(MovieSession, AFrameWaitingForItsSoundHoldsWhileTheSoundPlays) {
    SessionFixture f;
    MovieSegmentDesign segment = segmentWithFrames(2);
    segment.attachments.push_back(authoring::writeSound(tone(100), 11025, 1));
    segment.frames[0].sound = 2;
    segment.frames[0].flags = movieWaitForSound;
    f.write("a.mov", {segment});
    MovieSession& session = f.start("a.mov");
    // Far beyond the two-tick hold time, so the sound alone keeps frame 0 up. The second tick
    // comes at the same clock value and advances because the sound is done.
    f.clock.now = 10;
    session.tick();
    EXPECT_EQ(session.player().frame(), 0u);
    f.audio.done = true;
    session.tick();
    EXPECT_EQ(session.player().frame(), 1u);
}

TEST(MovieSession, SkipsAndClosesEndEveryMovie) {
    struct Case {
        const char* name;
        std::function<void(MovieSession&)> act;
        std::uint32_t skipped;
        bool closed;
    };
    const Case cases[] = {
        {"key", [](MovieSession& s) { s.skipByPlayer(); }, 1, false},
        {"click without hotspots", [](MovieSession& s) { s.clickInClient(30, 30, 64, 48); }, 1, false},
        {"close", [](MovieSession& s) { s.close(); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SessionFixture f;
        MovieSegmentDesign a = segmentWithFrames(2);
        // The last frame chains to a movie that exists, so a skip or close that wrongly went on
        // would show as a second loaded movie.
        a.frames[1].action = movieChain;
        a.frames[1].chainTarget = "b.mov";
        f.write("a.mov", {a});
        f.write("b.mov", {segmentWithFrames(1)});
        MovieSession& session = f.start("a.mov");
        // Acts at clock 0 before any tick: the session has to stop within the call itself, not at
        // the next tick.
        c.act(session);
        EXPECT_FALSE(session.running());
        EXPECT_TRUE(session.player().finished());
        EXPECT_EQ(session.result().skipped, c.skipped);
        EXPECT_EQ(session.result().closed, c.closed);
        EXPECT_FALSE(session.result().completed);
        EXPECT_EQ(session.result().moviesLoaded, 1u);
    }
}

TEST(MovieSession, ClicksMapThroughTheFitRectangle) {
    // A 64 × 48 movie in an 80 × 60 client area: (8, 6) to (72, 54) with integer scaling,
    // the whole area without.
    struct Case {
        bool integerScaling;
        std::int32_t x, y;
        bool hit;
    };
    // With integer scaling the scale is 1 and the offset (8, 6), so x = 17 is movie column 9, a
    // hit, and x = 18 is column 10, just outside. Without it the scale is 80 / 64 = 1.25: x = 12
    // gives 9.6, a hit, and x = 13 gives 10.4, a miss.
    const Case cases[] = {
        {true, 8, 6, true},    {true, 17, 15, true},  {true, 18, 6, false}, {true, 7, 6, false},
        {true, 8, 16, false},  {false, 0, 0, true},   {false, 12, 12, true}, {false, 13, 6, false},
        {false, 79, 59, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.integerScaling) + " " + std::to_string(c.x) + "," + std::to_string(c.y));
        SessionFixture f;
        MovieSegmentDesign segment = segmentWithFrames(1);
        addHotspot(segment.frames[0]);
        f.write("a.mov", {segment});
        f.request.integerScaling = c.integerScaling;
        MovieSession& session = f.start("a.mov");
        session.clickInClient(c.x, c.y, 80, 60);
        EXPECT_EQ(session.result().hotspotClicks, c.hit ? 1u : 0u);
        EXPECT_TRUE(session.running()); // a click on a frame with hotspots never skips
        EXPECT_EQ(session.result().skipped, 0u);
        f.clock.now += 2; // the frame's hold time has passed
        session.tick();
        // After a miss the frame goes on waiting for a click although its hold time is over.
        EXPECT_EQ(session.player().finished(), c.hit); // the hotspot's action ends the movie
    }
}

TEST(MovieSession, ChainsAreFollowedOnlyWhenAsked) {
    for (const bool follow : {true, false}) {
        SCOPED_TRACE(follow);
        SessionFixture f;
        MovieSegmentDesign a = segmentWithFrames(1);
        a.marker1 = 0;
        a.frames[0].action = movieChain;
        a.frames[0].chainTarget = "B.MOV";
        MovieSegmentDesign b = segmentWithFrames(2);
        b.marker2 = 1;
        f.write("a.mov", {a});
        f.write("B.MOV", {b});
        f.request.followChains = follow;
        MovieSession& session = f.start("a.mov");
        f.runOut();
        // A chain that is not followed still counts as playing to the end.
        EXPECT_TRUE(session.result().completed);
        EXPECT_EQ(session.result().moviesLoaded, follow ? 2u : 1u);
        // The value is 1 after the first movie alone and 3 with the second, so loading the next
        // movie must not reset what was gathered before.
        EXPECT_EQ(session.result().markers, follow ? 3u : 1u); // markers of every movie played
    }
}

TEST(MovieSession, ACalledMovieReturnsToItsCaller) {
    SessionFixture f;
    MovieSegmentDesign a = segmentWithFrames(3);
    a.frames[0].action = movieCall;
    a.frames[0].argument = 2; // come back at frame 2
    a.frames[0].chainTarget = "b.mov";
    MovieSegmentDesign b = segmentWithFrames(1);
    b.frames[0].action = movieReturn;
    f.write("a.mov", {a});
    f.write("b.mov", {b});
    MovieSession& session = f.start("a.mov");
    f.runOut();
    EXPECT_TRUE(session.result().completed);
    EXPECT_EQ(session.result().moviesLoaded, 3u); // a, b, a again at frame 2
    EXPECT_EQ(session.player().frame(), 2u);
    // Two ticks each for frame 0 of the caller, the called movie's one frame and frame 2 of the
    // caller; frame 1 is passed over. The return loads the caller again and counts as a load.
    EXPECT_EQ(f.clock.now, 6u);
}

TEST(MovieSession, AFailingChainStopsWithTheMoviesError) {
    SessionFixture f;
    MovieSegmentDesign a = segmentWithFrames(1);
    a.frames[0].action = movieChain;
    a.frames[0].chainTarget = "missing.mov";
    f.write("a.mov", {a});
    MovieSession& session = f.start("a.mov");
    // Past the hold time, so this one tick ends the frame and tries the chain. The error leaves
    // through `tick()`, and the movie that could not be opened is not counted.
    f.clock.now = 5;
    EXPECT_THROW(session.tick(), std::runtime_error);
    EXPECT_EQ(session.result().moviesLoaded, 1u);
}

TEST(MovieSession, VerificationClicksFrameLimitAndCapture) {
    SessionFixture f;
    MovieSegmentDesign segment = segmentWithFrames(2);
    segment.frames[0].flags = 0;
    addHotspot(segment.frames[0]);
    // Jumps to frame 1 instead of ending the movie, so the run can still complete after the click.
    segment.frames[0].hotspots[0].action = movieGoToFrame;
    segment.frames[0].hotspots[0].targetFrame = 1;
    f.write("a.mov", {segment});
    int asked = 0, captured = 0;
    // Declines twice, then clicks at (5, 5), inside the hotspot. The size passed in is the movie's
    // own, so the point is in movie pixels.
    f.request.automaticClick = [&](std::int32_t width, std::int32_t height) -> std::optional<MoviePoint> {
        ++asked;
        EXPECT_EQ(width, 64);
        EXPECT_EQ(height, 48);
        if (asked < 3) return std::nullopt;
        return MoviePoint{5, 5};
    };
    f.request.capture = [&](const std::vector<std::uint32_t>&, std::int32_t, std::int32_t) { ++captured; };
    MovieSession& session = f.start("a.mov");
    EXPECT_FALSE(session.painted()); // the frame waits, but its transition may still run
    f.clock.now = 2;
    EXPECT_TRUE(session.painted());  // its hold time passed: the capture is due
    EXPECT_FALSE(session.painted()); // once
    EXPECT_EQ(captured, 0);          // the window takes the picture
    f.runOut();
    EXPECT_EQ(asked, 3); // only while the frame waited: ticks at 3, 4 and 5
    EXPECT_EQ(session.result().hotspotClicks, 1u);
    EXPECT_TRUE(session.result().completed);
    // One for each `painted()` call above, including those that returned false; frame 0 was
    // waiting during all three.
    EXPECT_EQ(session.result().paints, 3u);
    EXPECT_EQ(session.result().waitingPaints, 3u);

    SessionFixture limited;
    limited.write("long.mov", {segmentWithFrames(10)});
    // The load counts as the first change, so play is cut off on reaching the fourth frame of ten
    // and the movie does not count as completed.
    limited.request.frameLimit = 4;
    MovieSession& cut = limited.start("long.mov");
    limited.runOut();
    EXPECT_FALSE(cut.running());
    EXPECT_FALSE(cut.result().completed);
    EXPECT_EQ(cut.result().frameChanges, 4u);
}

TEST(MovieClock, CountsWholeSixtiethsThroughMicroseconds) {
    struct Case {
        std::uint64_t nanoseconds, ticks;
    };
    // Nanoseconds are cut to whole microseconds first: 16'666'999 becomes 16'666, and 16'666 × 60
    // / 1'000'000 is just under 1, so 0 ticks. Computed straight from nanoseconds it would already
    // be 1. 16'667 microseconds is the first value to reach a tick.
    const Case cases[] = {{0, 0}, {16'666'999, 0}, {16'667'000, 1}, {1'000'000'000, 60}, {3'600'000'000'000, 216'000}};
    for (const Case& c : cases) EXPECT_EQ(SteadyMovieClock::movieTicks(c.nanoseconds), c.ticks) << c.nanoseconds;
}

} // namespace
} // namespace vorn
