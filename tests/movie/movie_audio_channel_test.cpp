// Movie sound: clips brought to one rate and volume, and a channel's use of its device.

#include "game/audio/theme_builder.hpp"
#include "game/movie/movie_audio_channel.hpp"
#include "tests/movie/fake_movie_audio.hpp"
#include "tests/movie/movie_test_support.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using testing::FakeMovieAudio;
using testing::failureOf;

// Covers movie sound in two stages: prepareMovieClips brings clips to a common rate and volume,
// and MovieAudioChannel::restart takes sounds out of a movie, prepares them and hands them to a
// device. SoundMovie supplies a movie built in memory, and FakeMovieAudio stands in for the device
// and logs the calls in order. The fake devices keep a reference to that FakeMovieAudio and write
// to it when destroyed, so each test declares it before the channel.
SoundClip clipOf(std::uint32_t rate, std::vector<std::int16_t> samples) { return {rate, std::move(samples)}; }

// The product is taken in std::size_t, where a negative step wraps around; the cast back to 16
// bits restores the signed value. With step -200, sample 4 is -3800.
std::vector<std::int16_t> ramp(std::size_t count, std::int16_t step) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < count; ++i) samples.push_back(static_cast<std::int16_t>(i * step - 3000));
    return samples;
}

TEST(MovieClips, BringEveryClipToTheHighestRateAsThemesDo) {
    // The highest rate is 22050, so the clips at 11025 double in length: 7 samples become 14 and 3
    // become 6.
    const std::vector<SoundClip> clips = {clipOf(11025, ramp(7, 300)), clipOf(22050, ramp(5, -200)),
                                          clipOf(11025, ramp(3, 900))};
    const std::vector<SoundClip> prepared = prepareMovieClips(clips, 255);
    ASSERT_EQ(prepared.size(), 3u);
    std::vector<std::int16_t> joined;
    for (const SoundClip& clip : prepared) {
        EXPECT_EQ(clip.rate, 22050u);
        joined.insert(joined.end(), clip.samples.begin(), clip.samples.end());
    }
    EXPECT_EQ(prepared[0].samples.size(), 14u);
    EXPECT_EQ(prepared[1].samples, clips[1].samples); // already at the rate: untouched
    EXPECT_EQ(prepared[2].samples.size(), 6u);
    // Each clip is resampled on its own, exactly as a theme's chunks are.
    EXPECT_EQ(joined, joinThemeChunks(clips).samples);
}

TEST(MovieClips, VolumeScalesTowardZero) {
    // Each sample becomes sample * volume / 255 with the fraction dropped. At 128, -32768 gives
    // -16448.25, stored as -16448, and 3 gives 1.5, stored as 1. The -1 tells this from rounding
    // down, which would leave -1 rather than 0.
    const std::vector<std::int16_t> samples = {-32768, -255, -1, 0, 1, 3, 255, 32767};
    struct Case {
        std::uint8_t volume;
        std::vector<std::int16_t> expected;
    };
    const Case cases[] = {
        {255, samples},
        {0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {128, {-16448, -128, 0, 0, 0, 1, 128, 16447}},
        {100, {-12850, -100, 0, 0, 0, 1, 100, 12849}},
    };
    for (const Case& c : cases) {
        // Cast because a std::uint8_t would be printed as a character.
        SCOPED_TRACE(static_cast<int>(c.volume));
        EXPECT_EQ(prepareMovieClips({clipOf(22050, samples)}, c.volume).front().samples, c.expected);
    }
}

TEST(MovieClips, RefuseClipsThatCannotBeResampled) {
    // The first clip is valid in both calls, so the refusal comes from the second: a rate of 0
    // here, no samples below.
    EXPECT_EQ(failureOf([] { prepareMovieClips({clipOf(22050, {1, 2}), clipOf(0, {1, 2})}, 255); }),
              "invalid movie bed audio");
    EXPECT_EQ(failureOf([] { prepareMovieClips({clipOf(22050, {1, 2}), clipOf(11025, {})}, 255); }),
              "invalid movie bed audio");
    // 11185 samples at 1 Hz become 2,147,520,000 at 192 kHz: more than one device buffer holds.
    EXPECT_EQ(failureOf([] { prepareMovieClips({clipOf(192000, {1}), clipOf(1, ramp(11185, 1))}, 255); }),
              "resampled movie bed exceeds device buffer");
}

// A movie file whose containers 1, 2 and 3 are sounds at 11025, 22050 and 11025 Hz.
struct SoundMovie {
    // The sample members are declared further down but are already filled here, since member
    // initialisers run before the constructor's body. The sounds are attached after the single
    // picture and so become containers 2, 3 and 4.
    SoundMovie() {
        authoring::MovieSegmentDesign segment = testing::patternSegment(4, 2, 1);
        segment.frames = {testing::fullFrame(segment, 1)};
        segment.attachments.push_back(authoring::writeSound(first, 11025, 1));
        segment.attachments.push_back(authoring::writeSound(second, 22050, 1));
        segment.attachments.push_back(authoring::writeSound(third, 11025, 1));
        movie = testing::movieFromDesign({segment});
    }
    // Sound containers: the segment header is container 0, the picture 1.
    static constexpr std::uint32_t firstSound = 2;
    // Quantized before being written, so that a test can expect the decoded samples to equal these
    // exactly.
    std::vector<std::int16_t> first = authoring::quantizeToLevels(ramp(40, 256));
    std::vector<std::int16_t> second = authoring::quantizeToLevels(ramp(30, -256));
    std::vector<std::int16_t> third = authoring::quantizeToLevels(ramp(20, 512));
    Movie movie;
};

TEST(MovieAudioChannel, ABedOfThreeClipsLoopsFromItsLoopStartAtTheHighestRate) {
    SoundMovie m;
    FakeMovieAudio audio;
    MovieAudioChannel channel(audio.opener());
    const std::uint32_t c = SoundMovie::firstSound;
    // The bed loops from clip 1, so clip 0 is heard once and clips 1 and 2 repeat. The result
    // counts samples after resampling: 40 and 20 double, 30 stays. The log has bytes, two per
    // sample, hence 160, 60 and 80, and shows every buffer prepared before the first is submitted.
    const std::uint64_t queued = channel.restart(m.movie, {c, c + 1, c + 2}, true, 1, 255);
    EXPECT_EQ(queued, 80u + 30u + 40u);
    EXPECT_EQ(audio.log, (std::vector<std::string>{"open 22050", "prepare 0 160 loop=0/0", "prepare 1 60 loop=1/0",
                                                   "prepare 2 80 loop=0/1", "submit 0", "submit 1", "submit 2"}));
    // This clip is at the highest rate already and the volume is full, so it reaches the device
    // unchanged.
    EXPECT_EQ(audio.buffers[1], m.second);
    EXPECT_TRUE(channel.playing());
    audio.done = true;
    EXPECT_FALSE(channel.playing());
}

TEST(MovieAudioChannel, AFrameSoundDoesNotLoopAndReplacesWhatPlayed) {
    SoundMovie m;
    FakeMovieAudio audio;
    MovieAudioChannel channel(audio.opener());
    channel.restart(m.movie, {SoundMovie::firstSound + 1}, false, 0, 255);
    // Clears the first sound's entries, so the log below shows just what the replacement does.
    audio.log.clear();
    audio.position = 17;
    EXPECT_EQ(channel.playedSamples(), 17u);
    // A sound played alone keeps its own rate: 40 samples at 11025 Hz, or 80 bytes.
    EXPECT_EQ(channel.restart(m.movie, {SoundMovie::firstSound}, false, 0, 255), 40u);
    // The old device is closed before the new one opens: one device per channel at a time.
    EXPECT_EQ(audio.log, (std::vector<std::string>{"close", "open 11025", "prepare 0 80 loop=0/0", "submit 0"}));
    EXPECT_EQ(audio.openDevices, 1);
    channel.restart(m.movie, {}, false, 0, 255); // nothing to play: closed
    EXPECT_FALSE(channel.isOpen());
    // The fake's position is still 17; a channel without a device answers 0 by itself.
    EXPECT_EQ(channel.playedSamples(), 0u);
    EXPECT_EQ(audio.openDevices, 0);
}

TEST(MovieAudioChannel, DeviceFailuresLeaveTheChannelClosed) {
    SoundMovie m;
    struct Case {
        bool openFails, prepareFails, submitFails;
        const char* message;
    };
    const Case cases[] = {
        {true, false, false, "movie audio output device unavailable"},
        {false, true, false, "cannot prepare movie sound"},
        {false, false, true, "cannot submit movie sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        FakeMovieAudio audio;
        audio.openFails = c.openFails;
        audio.prepareFails = c.prepareFails;
        audio.submitFails = c.submitFails;
        MovieAudioChannel channel(audio.opener());
        EXPECT_EQ(failureOf([&] { channel.restart(m.movie, {SoundMovie::firstSound}, false, 0, 255); }), c.message);
        EXPECT_FALSE(channel.isOpen());
        EXPECT_FALSE(channel.playing());
        // When preparing or submitting fails, a device has already been opened, and restart must
        // release it before the error leaves.
        EXPECT_EQ(audio.openDevices, 0);
    }
}

TEST(MovieAudioChannel, AnEmptySoundContainerFailsWhenDue) {
    authoring::MovieSegmentDesign segment = testing::patternSegment(4, 2, 1);
    segment.frames = {testing::fullFrame(segment, 1)};
    segment.attachments.push_back({});
    const Movie movie = testing::movieFromDesign({segment});
    FakeMovieAudio audio;
    MovieAudioChannel channel(audio.opener());
    // failureOf gives "no failure" when nothing was thrown, so this asks for some error without
    // fixing its wording.
    EXPECT_NE(failureOf([&] { channel.restart(movie, {2}, false, 0, 255); }), "no failure");
    // Decoding comes before opening: a sound that cannot be read never reaches the device.
    EXPECT_TRUE(audio.log.empty());
}

} // namespace
} // namespace vorn
