// The movie clock: when frames end, what frame actions and hotspot clicks do, resumption,
// markers and the events handed to the movie window.

#include "tests/movie/movie_test_support.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace authoring;
using testing::failureOf;
using testing::fullFrame;
using testing::patternSegment;
using testing::PlayedMovie;

// Ticks until frame 0 of a two-frame segment gives way, for a rate and a duration.
TEST(MoviePlayer, FrameHoldsForTheLargerOfRateAndDuration) {
    struct Case {
        std::int16_t rate;
        std::uint32_t duration;
        std::uint64_t ends;
    };
    // The larger of the two holds the frame: 3 and 10 give 10, 7 and 5 give 7. A rate of 0 counts
    // as 3, so a duration of 2 still gives 3.
    const Case cases[] = {
        {3, 0, 3}, {3, 10, 10}, {0, 0, 3}, {0, 2, 3}, {7, 5, 7}, {1, 1, 1},
        {4, 0x80000000u, 4}, // read as a negative number: the rate holds
        {4, 0xFFFFFFFFu, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " " + std::to_string(c.duration));
        MovieSegmentDesign s = patternSegment(8, 4, 2);
        s.rate = c.rate;
        s.frames = {fullFrame(s, 1), fullFrame(s, 2)};
        s.frames[0].duration = c.duration;
        // A continue action before the last frame ends the movie, as FrameActions shows, so tests
        // that expect frame 0 to give way to frame 1 link the frames first.
        testing::linkFrames(s);
        PlayedMovie m({s});
        // A start at 100 shows that the hold time is measured from the resume and not from zero.
        m.player.resume(100, 0, 0);
        // One tick before the end. For the row ending after 1 tick this is 100 again, so a clock
        // equal to the last one must be accepted.
        EXPECT_TRUE(m.player.tick(100 + c.ends - 1, false));
        EXPECT_EQ(m.player.frame(), 0u);
        EXPECT_TRUE(m.player.tick(100 + c.ends, false));
        EXPECT_EQ(m.player.frame(), 1u);
    }
}

TEST(MoviePlayer, FrameWithSoundFlagWaitsForItsSound) {
    MovieSegmentDesign s = patternSegment(8, 4, 2);
    s.frames = {fullFrame(s, 1), fullFrame(s, 2)};
    s.frames[0].flags = movieWaitForSound;
    testing::linkFrames(s);
    PlayedMovie m({s});
    m.player.resume(0, 0, 0);
    // The second argument says whether a sound is still playing. The hold time is long over at 50,
    // but the flag keeps the frame until a tick reports silence.
    m.player.tick(50, true);
    EXPECT_EQ(m.player.frame(), 0u);
    m.player.tick(51, false);
    EXPECT_EQ(m.player.frame(), 1u);
}

TEST(MoviePlayer, SecondFrameEndsFromItsOwnStart) {
    MovieSegmentDesign s = patternSegment(8, 4, 3);
    s.rate = 5;
    s.frames = {fullFrame(s, 1), fullFrame(s, 2), fullFrame(s, 3)};
    s.frames[1].duration = 12;
    testing::linkFrames(s);
    PlayedMovie m({s});
    m.player.resume(0, 0, 0);
    m.player.tick(7, false); // frame 0 ends late: frame 1 starts at 7
    ASSERT_EQ(m.player.frame(), 1u);
    // Frame 1 started at 7 and ends at 7 + 12 = 19. Counted from 5, when frame 0 was due to end,
    // it would end at 17 and this tick would already have moved on.
    m.player.tick(18, false);
    EXPECT_EQ(m.player.frame(), 1u);
    m.player.tick(19, false);
    EXPECT_EQ(m.player.frame(), 2u);
}

TEST(MoviePlayer, FrameActions) {
    struct Case {
        const char* name;
        std::int16_t action, argument;
        std::size_t frameIndex; // which of four frames carries the action
        std::uint64_t frameAfter;
        bool finished;
    };
    const Case cases[] = {
        {"go to -3 clamps to 0", movieGoToFrame, -3, 2, 0, false},
        {"go to 9999 clamps to the last", movieGoToFrame, 9999, 0, 3, false},
        {"go to itself restarts it", movieGoToFrame, 1, 1, 1, false},
        {"continue before the last frame ends the movie", movieContinue, 0, 1, 1, true},
        {"return ends the movie", movieReturn, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovieSegmentDesign s = patternSegment(8, 4, 4);
        for (std::int16_t p = 1; p <= 4; ++p) s.frames.push_back(fullFrame(s, p));
        for (auto& f : s.frames) f.action = movieGoToFrame, f.argument = 0; // park on frame 0 otherwise
        // Places the tested action on its frame. The two lines below then point frame 0 at that
        // frame, unless frame 0 carries the action itself and must keep it.
        s.frames[c.frameIndex].action = c.action;
        s.frames[c.frameIndex].argument = c.argument;
        s.frames[0].action = c.frameIndex == 0 ? c.action : static_cast<std::int16_t>(movieGoToFrame);
        s.frames[0].argument = c.frameIndex == 0 ? c.argument : static_cast<std::int16_t>(c.frameIndex);
        PlayedMovie m({s});
        m.player.resume(0, 0, c.frameIndex);
        // Drops the events of the resume, so that those checked below come from the tick.
        m.player.takeEvents();
        m.player.tick(3, false);
        EXPECT_EQ(m.player.frame(), c.frameAfter);
        EXPECT_EQ(m.player.finished(), c.finished);
        const auto events = m.player.takeEvents();
        // stopAudio must come last when the movie ends and must not come last otherwise.
        EXPECT_EQ(!events.empty() && events.back().kind == MovieEvent::stopAudio, c.finished);
        if (!c.finished) { // the new frame runs on its own clock
            // The new frame began at 3 and holds until 6. A player that kept the old start would
            // act again here, which matters most for the frame that goes to itself.
            m.player.tick(5, false);
            EXPECT_EQ(m.player.frame(), c.frameAfter);
        }
    }
}

TEST(MoviePlayer, ContinueOnLastFrameGoesToNextSegmentOrEnds) {
    MovieSegmentDesign a = patternSegment(8, 4, 1);
    a.frames = {fullFrame(a, 1)};
    // A different size from the first segment, to show that the width and the image follow the
    // segment: 6 * 2 = 12 pixels instead of 32.
    MovieSegmentDesign b = patternSegment(6, 2, 1);
    b.frames = {fullFrame(b, 1)};
    b.bedBase = 1;
    b.bedCount = 1;
    b.bedPlaylist = {1};
    b.attachments.push_back({}); // 2: the bed's sound; never decoded by the player
    PlayedMovie m({a, b});
    m.player.resume(0, 0, 0);
    m.player.takeEvents();
    m.player.tick(3, false);
    EXPECT_EQ(m.player.segment(), 1u);
    EXPECT_EQ(m.player.frame(), 0u);
    EXPECT_FALSE(m.player.finished());
    EXPECT_EQ(m.player.width(), 6);
    EXPECT_EQ(m.player.image().size(), 12u);
    const auto events = m.player.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, MovieEvent::startBed);
    // Sound numbers count from the segment's own header. The bed base 1 plus the playlist entry 1
    // gives 2, added to the header's index in the file.
    EXPECT_EQ(events[0].containers, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(m.movie->segments[1].header + 2)}));
    // Segment 1 began at 3, so its single frame ends at 6. With no segment after it the movie is
    // finished, and later ticks return false.
    m.player.tick(6, false);
    EXPECT_TRUE(m.player.finished());
    EXPECT_FALSE(m.player.tick(7, false));
}

TEST(MoviePlayer, RunOnFrameGoesToTheNextFrameAndIgnoresClicks) {
    MovieSegmentDesign s = patternSegment(8, 4, 2);
    s.frames = {fullFrame(s, 1), fullFrame(s, 2)};
    s.frames[0].flags = movieRunOn;
    s.frames[0].action = movieReturn; // not used
    // Covers the whole picture, so the click below is refused because of the flag and not because
    // it missed.
    s.frames[0].hotspots = {{movieReturn, {0, 0, 4, 8}, 0, 0, ""}};
    PlayedMovie m({s});
    m.player.resume(0, 0, 0);
    EXPECT_FALSE(m.player.acceptsClicks());
    EXPECT_FALSE(m.player.click(1, 1, 1));
    m.player.tick(3, false);
    EXPECT_EQ(m.player.frame(), 1u);
    EXPECT_FALSE(m.player.finished());
}

// Frame 0 has two overlapping hotspots and frame 1 a third; each hotspot's action shows.
MovieSegmentDesign hotspotSegment() {
    MovieSegmentDesign s = patternSegment(16, 8, 4);
    s.attachments.push_back({}); // 5: stands for a sound; never decoded by the player
    for (std::int16_t p = 1; p <= 4; ++p) s.frames.push_back(fullFrame(s, p));
    // Each rectangle is top, left, bottom, right, with the last two just outside. They overlap in
    // x 4..7, y 2..3. The first plays sound 5 and goes to frame 2; the second returns from the
    // movie.
    s.frames[0].hotspots = {{movieGoToFrame, {0, 0, 4, 8}, 5, 2, ""}, {movieReturn, {2, 4, 8, 16}, 0, 0, ""}};
    return s;
}

TEST(MoviePlayer, ClickInsideAHotspotActsWhenTheFrameMayEnd) {
    PlayedMovie m({hotspotSegment()});
    m.player.resume(0, 0, 0);
    EXPECT_TRUE(m.player.acceptsClicks());
    EXPECT_TRUE(m.player.click(5, 3, 1)); // inside both: the first listed wins
    // The sound is queued at the click itself, while the jump waits until the frame has been held
    // for its 3 ticks.
    const auto events = m.player.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, MovieEvent::playSound);
    EXPECT_EQ(events[0].containers, (std::vector<std::uint32_t>{5}));
    // This point lies in the second hotspot alone, so it would count if no click were pending.
    EXPECT_FALSE(m.player.click(10, 6, 1)); // one click at a time
    m.player.tick(2, false);
    EXPECT_EQ(m.player.frame(), 0u);
    m.player.tick(3, false);
    EXPECT_EQ(m.player.frame(), 2u);
    EXPECT_FALSE(m.player.finished());
}

TEST(MoviePlayer, HotspotEdgesAndMisses) {
    struct Case {
        std::int32_t x, y;
        bool hit;
    };
    // First hotspot covers x 0..7, y 0..3; the second x 4..15, y 2..7.
    const Case cases[] = {{0, 0, true},  {7, 3, true},   {8, 0, false}, {0, 4, false}, {15, 7, true},
                          {16, 7, false}, {15, 8, false}, {-1, 0, false}, {3, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // A new player for each point, since an accepted click would block the ones after it.
        PlayedMovie m({hotspotSegment()});
        m.player.resume(0, 0, 0);
        EXPECT_EQ(m.player.click(c.x, c.y, 0), c.hit);
    }
}

TEST(MoviePlayer, FrameWithHotspotsWaitsForAClickUnlessFlagged) {
    {
        PlayedMovie m({hotspotSegment()});
        m.player.resume(0, 0, 0);
        // However late the clock, a frame with hotspots does not end by itself.
        m.player.tick(100000, false);
        EXPECT_EQ(m.player.frame(), 0u);
        EXPECT_FALSE(m.player.click(20, 20, 100001)); // a miss changes nothing
        m.player.tick(100002, false);
        EXPECT_EQ(m.player.frame(), 0u);
        // Inside the second hotspot only, so its return is what ends the movie.
        EXPECT_TRUE(m.player.click(12, 6, 100003));
        m.player.tick(100003, false); // the hold time already passed
        EXPECT_TRUE(m.player.finished());
        // Stands for the movie that called this one; the hotspot's return has to lead back to it.
        std::vector<MovieReturnPoint> stack{{"caller.mov", 1, 2}};
        const auto next = m.player.nextMovie(stack, "here.mov");
        ASSERT_TRUE(next.has_value());
        EXPECT_EQ(next->path, std::filesystem::path("caller.mov"));
    }
    {
        MovieSegmentDesign s = hotspotSegment();
        // With this flag the frame ends on time by its own action, and its hotspots take no
        // clicks.
        s.frames[0].flags = movieEndDespiteHotspots;
        s.frames[0].action = movieGoToFrame;
        s.frames[0].argument = 1;
        PlayedMovie m({s});
        m.player.resume(0, 0, 0);
        EXPECT_FALSE(m.player.acceptsClicks());
        m.player.tick(3, false);
        EXPECT_EQ(m.player.frame(), 1u); // its own action ran
    }
}

TEST(MoviePlayer, ResumeDrawsEarlierFramesAtOnceAndPlaysOnlyTheStartFrame) {
    MovieSegmentDesign s = patternSegment(8, 4, 6);
    s.attachments.push_back({}); // 7: sound stand-in
    s.bedBase = 6;
    s.bedCount = 1;
    s.bedPlaylist = {1}; // container 7
    s.bedLoopStart = 0;
    for (std::int16_t p = 1; p <= 6; ++p) {
        // The last argument makes the frame a wipe, which normally appears step by step. On the
        // way to the start frame the earlier ones must be complete at once.
        s.frames.push_back(fullFrame(s, p, 8)); // wipes
        s.frames.back().sound = 7;
        s.frames.back().duration = 30;
    }
    // Frames 0..4 each paint one more row band; frame 5 nothing yet beyond its first step.
    for (std::int16_t j = 0; j < 5; ++j) s.frames[static_cast<std::size_t>(j)].update = {j, 0, static_cast<std::int16_t>(j + 1), 8};
    s.frames[5].update = {0, 0, 4, 8};
    s.marker1 = 2;
    s.marker2 = 5;
    PlayedMovie m({s});
    m.player.resume(40, 0, 5);
    const auto events = m.player.takeEvents();
    // All six frames carry a sound, but only the start frame's is queued, after the bed.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, MovieEvent::startBed);
    EXPECT_EQ(events[1].kind, MovieEvent::playSound);
    EXPECT_EQ(m.player.markers(), 2u); // frame 2 was drawn, not shown
    EXPECT_EQ(m.player.frame(), 5u);
    // Rows 0..3 came from pictures 1..4 at once (row band j from picture j + 1); frame 5's
    // wipe has drawn its first step, rows 0..0 of picture 6, over it.
    const auto& canvas = m.player.canvas();
    // Starts at row 1 because the wipe of frame 5 has already covered row 0. patternPicture counts
    // from 0, so index y is picture y + 1, the one that painted row y.
    for (std::int32_t y = 1; y < 4; ++y)
        for (std::int32_t x = 0; x < 8; ++x)
            EXPECT_EQ(canvas[static_cast<std::size_t>(y * 8 + x)], testing::patternPicture(8, 4, y).pixels[static_cast<std::size_t>(y * 8 + x)]);
    for (std::int32_t x = 0; x < 8; ++x) EXPECT_EQ(canvas[static_cast<std::size_t>(x)], testing::patternPicture(8, 4, 5).pixels[static_cast<std::size_t>(x)]);
}

TEST(MoviePlayer, ResumeChecksItsTargetAndStartsClean) {
    MovieSegmentDesign s = patternSegment(8, 4, 2);
    s.frames = {fullFrame(s, 1), fullFrame(s, 2)};
    s.marker1 = 0;
    PlayedMovie m({s});
    // Until the first resume the player counts as finished, has no image and ignores ticks.
    EXPECT_TRUE(m.player.finished());
    EXPECT_TRUE(m.player.image().empty());
    EXPECT_FALSE(m.player.tick(5, false));
    EXPECT_EQ(failureOf([&] { m.player.resume(0, 1, 0); }), "movie resume segment out of range");
    EXPECT_EQ(failureOf([&] { m.player.resume(0, 0, 2); }), "movie resume frame out of range");
    m.player.resume(10, 0, 0);
    EXPECT_EQ(m.player.markers(), 1u);
    m.player.skip();
    // Takes the stopAudio event of the skip. The later check for an empty queue then shows that
    // the new start adds nothing for a frame without sound or bed.
    EXPECT_EQ(m.player.takeEvents().size(), 1u);
    // Only tick and click demand a clock that does not go back. A resume sets a new one and also
    // clears the finished state that the skip left.
    m.player.resume(0, 0, 1); // earlier clock: a new start
    EXPECT_FALSE(m.player.finished());
    EXPECT_TRUE(m.player.takeEvents().empty());
    EXPECT_EQ(m.player.image().size(), 32u);
}

TEST(MoviePlayer, ClocksMayNotGoBackAndARejectedClockChangesNothing) {
    PlayedMovie m({hotspotSegment()});
    m.player.resume(10, 0, 0);
    EXPECT_EQ(failureOf([&] { m.player.tick(9, false); }), "movie clock moved backwards");
    EXPECT_EQ(failureOf([&] { m.player.click(1, 1, 9); }), "movie click clock moved backwards");
    // The same clock as the resume is allowed; only an earlier one is refused.
    EXPECT_TRUE(m.player.click(1, 1, 10)); // no click was taken by the rejected one
    EXPECT_EQ(failureOf([&] { m.player.tick(9, false); }), "movie clock moved backwards");
    // The click accepted at 10 outlived the refused tick: at 10 + 3 the frame ends and goes to the
    // hotspot's frame 2.
    m.player.tick(13, false);
    EXPECT_EQ(m.player.frame(), 2u);
}

TEST(MoviePlayer, SkipEndsWithoutChainingAndOnlyOnce) {
    MovieSegmentDesign s = patternSegment(8, 4, 1);
    s.frames = {fullFrame(s, 1)};
    s.frames[0].action = movieCall;
    s.frames[0].chainTarget = "next.mov";
    PlayedMovie m({s});
    m.player.resume(0, 0, 0);
    // The frame's action is known from the start, but where to go next may be asked only once the
    // movie is finished.
    EXPECT_EQ(failureOf([&] { std::vector<MovieReturnPoint> stack; m.player.nextMovie(stack, "a.mov"); }),
              "movie navigation before completion");
    m.player.skip();
    // A second skip finds the movie finished and queues nothing, so one stopAudio is left.
    m.player.skip();
    const auto events = m.player.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, MovieEvent::stopAudio);
    std::vector<MovieReturnPoint> stack;
    // A skipped movie does not carry out its frame's call: there is no destination, and no return
    // point is pushed.
    EXPECT_FALSE(m.player.nextMovie(stack, "a.mov").has_value());
    EXPECT_TRUE(stack.empty());
}

TEST(MoviePlayer, MovieWithoutSegmentsIsRefused) {
    // A default Movie has no segments, and the constructor refuses it rather than leaving the
    // failure to the first resume.
    const Movie empty;
    EXPECT_EQ(failureOf([&] { MoviePlayer player(empty); }), "movie has no segments");
}

} // namespace
} // namespace vorn
