// Where play goes after a movie: chained and called movies, returns to the caller, the
// names a movie may give, and the sounds handed on for playing.

#include "game/movie/movie_navigation.hpp"
#include "game/movie/movie_sounds.hpp"
#include "tests/movie/movie_test_support.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using namespace authoring;
using testing::failureOf;
using testing::fullFrame;
using testing::patternSegment;
using testing::PlayedMovie;

// Two segments; the second's frame 1 ends the movie with `action` naming `target`.
std::vector<MovieSegmentDesign> endingWith(std::int16_t action, const std::string& target, std::int16_t argument) {
    // This segment is not played. It gives the ending frame a segment number of 1, so a return
    // point that lost its segment or frame and held zeros would be noticed.
    MovieSegmentDesign a = patternSegment(8, 4, 1);
    a.frames = {fullFrame(a, 1)};
    MovieSegmentDesign b = patternSegment(8, 4, 2);
    b.frames = {fullFrame(b, 1), fullFrame(b, 2)};
    b.frames[1].action = action;
    b.frames[1].argument = argument;
    b.frames[1].chainTarget = target;
    return {a, b};
}

// Starts right on the ending frame, lets its hold time of 3 ticks run out with no sound playing,
// and asks where play goes next. The stack is the caller's and is changed in place, so one stack
// can be carried from movie to movie.
std::optional<MovieDestination> playToEnd(MoviePlayer& player, std::vector<MovieReturnPoint>& stack,
                                          const std::filesystem::path& current) {
    player.resume(0, 1, 1);
    player.tick(3, false);
    EXPECT_TRUE(player.finished());
    return player.nextMovie(stack, current);
}

TEST(MovieNavigation, ChainedMoviePlaysBesideThisOne) {
    PlayedMovie m(endingWith(movieChain, "HARBOUR.MOV", 7));
    std::vector<MovieReturnPoint> stack{{"outer.mov", 0, 3}};
    // The target replaces the file name of the current path, keeps its directory and is not
    // changed in case. The chained movie starts at its beginning; the action's argument of 7 plays
    // no part.
    const auto next = playToEnd(m.player, stack, std::filesystem::path("MOVIES") / "intro.mov");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->path, std::filesystem::path("MOVIES") / "HARBOUR.MOV");
    EXPECT_EQ(next->segment, 0u);
    EXPECT_EQ(next->frame, 0u);
    EXPECT_EQ(stack.size(), 1u); // a chain does not come back
}

TEST(MovieNavigation, CalledMovieReturnsToTheCallingFrame) {
    PlayedMovie caller(endingWith(movieCall, "help.mov", 9999));
    std::vector<MovieReturnPoint> stack;
    // A call leaves a return point on the stack: the current path and segment, with the action's
    // argument as the frame to come back to.
    const auto called = playToEnd(caller.player, stack, "dir/main.mov");
    ASSERT_TRUE(called.has_value());
    EXPECT_EQ(called->path, std::filesystem::path("dir/help.mov"));
    ASSERT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack[0].path, std::filesystem::path("dir/main.mov"));
    EXPECT_EQ(stack[0].segment, 1u);
    EXPECT_EQ(stack[0].frame, 1u); // 9999 clamped to the caller's last frame

    // A return names no target. The destination is taken off the stack, which is empty again
    // afterwards.
    PlayedMovie help(endingWith(movieReturn, "", 0));
    const auto back = playToEnd(help.player, stack, called->path);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->path, std::filesystem::path("dir/main.mov"));
    EXPECT_EQ(back->segment, 1u);
    EXPECT_EQ(back->frame, 1u);
    EXPECT_TRUE(stack.empty());

    PlayedMovie again(endingWith(movieReturn, "", 0)); // a return with nobody to return to
    EXPECT_FALSE(playToEnd(again.player, stack, "dir/main.mov").has_value());
}

TEST(MovieNavigation, HotspotCallCarriesItsTargetFrame) {
    MovieSegmentDesign s = patternSegment(8, 4, 3);
    s.frames = {fullFrame(s, 1), fullFrame(s, 2), fullFrame(s, 3)};
    // The rectangle is top, left, bottom, right and covers the whole 8 × 4 picture. After it come
    // the sound, here none, the argument and the target.
    s.frames[0].hotspots = {{movieCall, {0, 0, 4, 8}, 0, 2, "side.mov"}};
    PlayedMovie m({s});
    m.player.resume(0, 0, 0);
    // The click is only noted here; the tick at 3, when the frame may end, carries it out.
    ASSERT_TRUE(m.player.click(1, 1, 0));
    m.player.tick(3, false);
    std::vector<MovieReturnPoint> stack;
    const auto next = m.player.nextMovie(stack, "a.mov");
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(next->path, std::filesystem::path("side.mov"));
    ASSERT_EQ(stack.size(), 1u);
    // The return frame is the hotspot's argument, neither the frame that was clicked nor its own
    // action's argument.
    EXPECT_EQ(stack[0].frame, 2u);
}

TEST(MovieNavigation, SixthNestedCallFails) {
    PlayedMovie m(endingWith(movieCall, "deeper.mov", 0));
    // Four entries leave room for one more call.
    std::vector<MovieReturnPoint> stack(4, MovieReturnPoint{"x.mov", 0, 0});
    ASSERT_TRUE(playToEnd(m.player, stack, "x.mov").has_value());
    EXPECT_EQ(stack.size(), 5u);
    // Asking the same finished player again would push another return point. The limit is checked
    // before anything is stored, so the stack still has five entries.
    EXPECT_EQ(failureOf([&] { m.player.nextMovie(stack, "x.mov"); }), "movie call stack exceeds five entries");
    EXPECT_EQ(stack.size(), 5u);
}

TEST(MovieNavigation, ChainNames) {
    struct Case {
        const char* name;
        bool plain;
    };
    // A name passes if it ends in .mov in upper or lower case, has something before that, and
    // contains no slash, backslash or colon. Only the last extension counts, so x.mov.mov passes
    // and next.mov2 does not. This keeps the target in the directory of the current movie.
    const Case cases[] = {
        {"next.mov", true},  {"NEXT.MOV", true},    {"a.Mov", true},         {"x.mov.mov", true},
        {".mov", false},     {"next.avi", false},   {"next.mov2", false},    {"next", false},
        {"sub/next.mov", false}, {"sub\\next.mov", false}, {"/next.mov", false}, {"\\next.mov", false},
        {"c:next.mov", false},   {"../next.mov", false},   {"a:b.mov", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isPlainMovieFileName(c.name), c.plain);
        // Built outside failureOf because loading accepts a bad name; the refusal comes when the
        // movie is played to its end.
        PlayedMovie m(endingWith(movieChain, c.name, 0));
        std::vector<MovieReturnPoint> stack;
        if (c.plain)
            EXPECT_TRUE(playToEnd(m.player, stack, "a.mov").has_value());
        else
            EXPECT_EQ(failureOf([&] { playToEnd(m.player, stack, "a.mov"); }), "invalid chained movie name");
    }
}

// A frame sound is only range-checked when the movie loads; an empty container fails when
// the sound is due, with the container's own message, and a present one decodes.
TEST(MovieSounds, EventSoundsDecodeOrFailCleanly) {
    MovieSegmentDesign s = patternSegment(8, 4, 1);
    s.frames = {fullFrame(s, 1), fullFrame(s, 1)};
    // The sign is dropped when the container is looked up: -3 refers to container 3, as the second
    // event shows.
    s.frames[0].sound = 2;
    s.frames[1].sound = -3;
    testing::linkFrames(s);
    std::vector<ContainerSlot> slots;
    // The slots are numbered as the frames refer to them: 0 is the segment header, 1 the picture,
    // 2 and 3 the sounds.
    slots.push_back({0, false, writeMovieSegmentHeader(s, 0), std::nullopt});
    slots.push_back({1, false, s.attachments[0], std::nullopt});
    slots.push_back({2, false, writeSound({0, 100, -100, 5}, 11025, 2), std::nullopt});
    slots.push_back({3, true, {}, std::nullopt}); // inside the file, but empty
    // parseContainer is given a pointer and a size, not the vector, so the bytes have a named
    // owner that outlives the movie and the player.
    const std::vector<std::uint8_t> file = writeContainer(slots);
    const Movie movie = parseMovie(parseContainer({file.data(), file.size()}));
    MoviePlayer player(movie);
    player.resume(0, 0, 0);
    // Taking the events also empties the queue, so the next call returns just what the tick added.
    auto events = player.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    const auto clips = decodeMovieEventSounds(movie, events[0]);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].rate, 11025u);
    EXPECT_EQ(clips[0].samples.size(), 4u);

    player.tick(3, false);
    events = player.takeEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].containers, (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(failureOf([&] { decodeMovieEventSounds(movie, events[0]); }), "invalid container reference");
}

// The loader's magnitude of a sound number of -2^31 is taken without overflow: such a
// reference is simply out of range.
TEST(MovieSounds, SmallestSoundNumberIsOutOfRange) {
    MovieSegmentDesign s = patternSegment(8, 4, 1);
    s.frames = {fullFrame(s, 1)};
    s.frames[0].sound = INT32_MIN;
    EXPECT_EQ(failureOf([&] { testing::movieFromDesign({s}); }), "movie sound reference out of range");
    // 0 means no sound. The frame's own number must be valid again, or its error would hide the
    // hotspot's.
    s.frames[0].sound = 0;
    s.frames[0].hotspots = {{movieContinue, {0, 0, 2, 2}, INT32_MIN, 0, ""}};
    EXPECT_EQ(failureOf([&] { testing::movieFromDesign({s}); }), "movie hotspot sound out of range");
}

} // namespace
} // namespace vorn
