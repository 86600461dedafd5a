/*
 * Checks the sound mixer's exact output, sample by sample, along with its per-channel bookkeeping.
 * A test starts clips on numbered channels, pulls output through mix() and compares the buffer
 * with hand-worked values or with a separate reference mix. The mixer carries its sample clock,
 * clip positions and peaks from one mix() call to the next, so the order of start and mix calls
 * decides the expected times. A new mixer begins with its clock at zero, which is why each case
 * builds its own.
 */
#include "game/audio/channel_mixer.hpp"
#include "tests/audio/mixer_fixtures.hpp"
#include "tests/support/failure_message.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

using testing::ReferenceSource;
using testing::Samples;
using testing::failureOf;
using testing::referenceMix;
using testing::toneSamples;

// Mixes `total` samples in pieces of the given sizes (cycled), as the thread's buffers and
// any other caller might ask for them.
Samples mixInPieces(ChannelMixer& mixer, std::size_t total, const std::vector<std::size_t>& pieces) {
    // `pieces` needs at least one entry and a nonzero size among them, or the loop could not
    // advance. The last piece is cut to fit: sizes 441 and 13 repeat 97 times to reach 44038 of
    // 44100, and the next 441 becomes 62.
    Samples out(total);
    std::size_t done = 0;
    for (std::size_t p = 0; done < total; ++p) {
        const std::size_t count = std::min(pieces[p % pieces.size()], total - done);
        mixer.mix(out.data() + done, count);
        done += count;
    }
    return out;
}

void startSource(ChannelMixer& mixer, std::size_t channel, const ReferenceSource& source) {
    mixer.start(channel, SoundClip{source.rate, source.samples}, source.loop, static_cast<std::uint8_t>(source.volume));
}

TEST(ChannelMixer, ResamplesAnElevenKilohertzSoundByLinearInterpolation) {
    ChannelMixer mixer;
    // At a quarter of the output rate each step is a fourth of the gap, so 1000 to -1000 passes
    // through 500, 0 and -500. Four source samples fill 16 outputs, hence the end time of 16,
    // while mixedSamples also counts the four silent ones.
    mixer.start(1, SoundClip{11025, {0, 1000, -1000, 3000}}, false, 255);
    Samples out(20);
    mixer.mix(out.data(), out.size());
    // Four output samples per source sample; the last source sample is held, not faded.
    EXPECT_EQ(out, (Samples{0, 250, 500, 750, 1000, 500, 0, -500, -1000, 0, 1000, 2000, 3000, 3000, 3000, 3000, 0,
                            0, 0, 0}));
    const MixerChannel& channel = mixer.channel(1);
    EXPECT_TRUE(channel.finished);
    EXPECT_EQ(channel.startTime, 0u);
    EXPECT_EQ(channel.endTime, 16u);
    EXPECT_EQ(mixer.mixedSamples, 20u);
}

TEST(ChannelMixer, LoopingSourceLeadsIntoItsFirstSample) {
    ChannelMixer looping, once;
    // Ten outputs per source sample put output 15 at source position 1.5. The loop blends 4410
    // with the first sample there, giving 2205; the single play has no next sample and holds 4410
    // until it ends at 20.
    looping.start(0, SoundClip{4410, {0, 4410}}, true, 255);
    once.start(0, SoundClip{4410, {0, 4410}}, false, 255);
    Samples a(30), b(30);
    looping.mix(a.data(), a.size());
    once.mix(b.data(), b.size());
    EXPECT_EQ(a[10], 4410);
    EXPECT_EQ(a[15], 2205); // halfway back down toward sample 0
    EXPECT_EQ(a[20], 0);    // the second pass
    EXPECT_EQ(b[15], 4410);
    EXPECT_EQ(b[20], 0);
    EXPECT_FALSE(looping.channel(0).finished);
    EXPECT_TRUE(once.channel(0).finished);
    EXPECT_EQ(once.channel(0).endTime, 20u);
}

// Four channels at assorted rates, lengths, loop flags and volumes, mixed in buffers of odd
// sizes, against the sample-by-sample reference.
TEST(ChannelMixer, MatchesTheReferenceMixExactly) {
    struct Case {
        const char* name;
        std::vector<ReferenceSource> sources; // channels 0.. in order
        // Kept wide for the reference mix but narrowed to a byte for the mixer, so values must
        // stay within 0 to 255.
        std::int64_t wave, master;
        std::vector<std::size_t> pieces;
    };
    // The clamping case also shows when clamping happens: 32767 + 32767 - 32768 is 32766 if only
    // the final sum is clamped, but -1 if each addition is.
    const std::vector<Case> cases = {
        {"four busy channels",
         {{toneSamples(5000, 0.01, 8000, 1), 22050, true, 255},
          {toneSamples(700, 0.2, 9000, 2), 11025, false, 200},
          {toneSamples(900, 0.05, 7000, 3), 48000, true, 90},
          {toneSamples(3000, 0.02, 6000, 4), 44100, false, 255}},
         255, 255, {441}},
        {"volumes truncate toward zero",
         {{toneSamples(400, 0.3, 20000, 5), 8000, true, 128},
          {toneSamples(333, 0.1, 30000, 6), 16000, false, 3}},
         113, 201, {1, 440, 1000, 7}},
        {"rates above the output rate, one-sample sources",
         {{{1234}, 192000, true, 255}, {{-77}, 4000, false, 255}, {toneSamples(10, 1.0, 3000, 7), 192000, true, 77}},
         255, 255, {441}},
        {"full scale sums clamp",
         {{Samples(50, 32767), 44100, true, 255},
          {Samples(50, 32767), 11025, true, 255},
          {toneSamples(2000, 0.001, 32000, 8), 22050, true, 255},
          {Samples(70, -32768), 8000, true, 255}},
         255, 255, {441, 13}},
    };
    for (const Case& test : cases) {
        ChannelMixer mixer;
        mixer.waveVolume = static_cast<std::uint8_t>(test.wave);
        mixer.masterVolume = static_cast<std::uint8_t>(test.master);
        for (std::size_t c = 0; c < test.sources.size(); ++c) startSource(mixer, c, test.sources[c]);
        const std::size_t total = 44100;
        EXPECT_EQ(mixInPieces(mixer, total, test.pieces), referenceMix(test.sources, total, test.wave, test.master))
            << test.name;
    }
}

TEST(ChannelMixer, SumsClampAtFullScaleAndPeaksAreUnclamped) {
    ChannelMixer mixer;
    for (std::size_t c = 0; c < 4; ++c) mixer.start(c, SoundClip{44100, Samples(10, 30000)}, true, 255);
    Samples out(8);
    mixer.mix(out.data(), out.size());
    EXPECT_EQ(out, Samples(8, 32767));
    EXPECT_EQ(mixer.peaks, (std::array<std::int32_t, 4>{30000, 30000, 30000, 30000}));

    // Restarting a channel replaces its looping clip. Were the old clips still mixed in, the sum
    // would be 120000 - 131072 = -11072 and would not reach the lower limit.
    for (std::size_t c = 0; c < 4; ++c) mixer.start(c, SoundClip{44100, Samples(10, -32768)}, true, 255);
    mixer.mix(out.data(), out.size());
    EXPECT_EQ(out, Samples(8, -32768));
    // The magnitude of -32768 does not fit in 16 bits, so peaks need the wider type.
    EXPECT_EQ(mixer.peaks[3], 32768);
}

TEST(ChannelMixer, ZeroWaveOrMasterVolumeSilencesEverything) {
    for (int which = 0; which < 2; ++which) {
        ChannelMixer mixer;
        (which ? mixer.masterVolume : mixer.waveVolume) = 0;
        for (std::size_t c = 0; c < 4; ++c) mixer.start(c, SoundClip{22050, toneSamples(100, 0.1, 30000)}, true, 255);
        // Filled with ones so that a mix which skipped writing, or added to the buffer, would
        // show.
        Samples out(441, 1);
        mixer.mix(out.data(), out.size());
        EXPECT_EQ(out, Samples(441, 0));
        EXPECT_EQ(mixer.peaks, (std::array<std::int32_t, 4>{}));
    }
}

TEST(ChannelMixer, StartTimeIsTheFirstMixedSampleAndPeaksAreThePreviousBuffer) {
    ChannelMixer mixer;
    Samples out(441);
    // Mixing with no channel started still moves the clock, so the clip below starts at 441 and
    // its three samples end at 444.
    mixer.mix(out.data(), out.size());
    mixer.start(3, SoundClip{44100, {100, -200, 300}}, false, 255);
    mixer.mix(out.data(), out.size());
    EXPECT_EQ(mixer.channel(3).startTime, 441u);
    EXPECT_EQ(mixer.channel(3).endTime, 444u);
    EXPECT_EQ(mixer.peaks[3], 300);
    mixer.mix(out.data(), out.size());
    EXPECT_EQ(mixer.peaks[3], 0); // finished: nothing contributed to this buffer
}

TEST(ChannelMixer, InvalidSourceLeavesTheChannelAsItWas) {
    ChannelMixer mixer;
    mixer.start(2, SoundClip{22050, {5, 6}}, true, 40);
    // Each bad clip breaks one condition only, a zero rate or no samples. Loop and volume differ
    // from the running clip's, so a start that stored anything before refusing would be caught
    // below.
    EXPECT_EQ(failureOf([&] { mixer.start(2, SoundClip{0, {1}}, false, 255); }), "invalid mixer source");
    EXPECT_EQ(failureOf([&] { mixer.start(2, SoundClip{22050, {}}, false, 255); }), "invalid mixer source");
    EXPECT_EQ(mixer.channel(2).samples, (Samples{5, 6}));
    EXPECT_EQ(mixer.channel(2).volume, 40);
    EXPECT_TRUE(mixer.channel(2).loop);
}

} // namespace
} // namespace vorn
