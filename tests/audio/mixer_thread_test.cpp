// The mixer with its thread, on a device that plays only when the test says so: every
// request lands at a known output sample, so output and completion are exact.

#include "game/audio/device_position.hpp"
#include "game/audio/mixer.hpp"
#include "tests/audio/mixer_fixtures.hpp"
#include "tests/support/failure_message.hpp"
#include "tests/support/fake_wave_out.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace vorn {
namespace {

using testing::FakeWaveOut;
using testing::FakeWaveOutControl;
using testing::ReferenceSource;
using testing::Samples;
using testing::failureOf;
using testing::referenceMix;

// The first four buffers (silence) are mixed at construction, so the first request is
// heard from output sample 1764 on.
constexpr std::uint64_t firstHeard = mixerBufferCount * mixerBufferSamples;
constexpr std::uint32_t gull = 1, bell = 2, horn = 3; // see harbourDesign()

class MixerThread : public ::testing::Test {
protected:
    MixerThread() {
        mixer = std::make_unique<Mixer>(std::make_unique<FakeWaveOut>(control));
        EXPECT_TRUE(control->waitForSubmissions(mixerBufferCount));
    }

    // Lets the device play up to output sample `position` (the mixer refilling as it goes).
    void playUntil(std::uint64_t position) {
        const std::uint64_t now = control->position();
        ASSERT_LE(now, position);
        ASSERT_EQ(control->play(static_cast<std::size_t>(position - now)), position - now);
    }

    Samples played(std::size_t count) {
        Samples samples = control->recordedSamples();
        samples.resize(count);
        return samples;
    }

    std::shared_ptr<FakeWaveOutControl> control = std::make_shared<FakeWaveOutControl>();
    std::shared_ptr<SoundBank> harbour = testing::makeBank(testing::harbourDesign(), "HARBOUR.RES");
    std::unique_ptr<Mixer> mixer;
};

// A sound stays audible until the device has played its last sample, long after that sample
// was mixed: for a 44100 Hz sound and for an 11025 Hz one stretched to four times its length.
TEST_F(MixerThread, SoundCompletesWhenTheDeviceHasPlayedIt) {
    std::vector<ReferenceSource> heardSoFar;
    for (const std::uint32_t index : {bell, gull}) {
        SCOPED_TRACE(index);
        const SoundClip clip = harbour->decode(index);
        // The next buffer the mixer fills starts where the filled ones end.
        const std::uint64_t start = control->submissions() * mixerBufferSamples;
        const std::uint64_t end = start + (clip.samples.size() * 44100 + clip.rate - 1) / clip.rate;
        mixer->playSound(harbour, index, 255, false, 0, false);
        EXPECT_TRUE(mixer->soundPlaying());
        playUntil(end - 1);
        EXPECT_TRUE(mixer->soundPlaying());
        EXPECT_EQ(mixer->currentSound(), harbour->identifierAt(index));
        playUntil(end);
        EXPECT_FALSE(mixer->soundPlaying());
        EXPECT_EQ(mixer->currentSound(), "none");
        const std::size_t heard = static_cast<std::size_t>(end + 10);
        playUntil(heard);
        heardSoFar.push_back({clip.samples, clip.rate, false, 255, start});
        EXPECT_EQ(played(heard), referenceMix(heardSoFar, heard));
    }
    EXPECT_EQ(mixer->statistics().soundsStarted, 2u);
}

TEST_F(MixerThread, VoiceCompletesWhenTheDeviceHasPlayedIt) {
    mixer->playVoice(SoundClip{44100, Samples(500, 1000)}, 255);
    EXPECT_TRUE(mixer->voicePlaying());
    playUntil(firstHeard + 499);
    EXPECT_TRUE(mixer->voicePlaying());
    playUntil(firstHeard + 500);
    EXPECT_FALSE(mixer->voicePlaying());
    EXPECT_EQ(mixer->statistics().voicesStarted, 1u);
    EXPECT_EQ(failureOf([&] { mixer->playVoice(SoundClip{0, {1}}, 255); }), "invalid mixer source");
}

// The theme loops; which chunk is audible follows the device, through the wrap.
TEST_F(MixerThread, ThemeLoopsAcrossItsChunks) {
    playUntil(3 * mixerBufferSamples); // the device is well under way when the theme starts
    const std::uint64_t start = control->submissions() * mixerBufferSamples;
    mixer->playTheme(harbour, 255);
    EXPECT_EQ(mixer->currentTheme(), "Harbour");
    EXPECT_EQ(mixer->currentTheme(true), "wave1"); // not yet begun: at its first chunk
    // At 22050 Hz the chunks span 600 and 200 theme samples: 1200 and 400 output samples.
    const struct {
        std::uint64_t at;
        const char* chunk;
    } moments[] = {{start, "wave1"},        {start + 1199, "wave1"}, {start + 1200, "wave2"}, {start + 1599, "wave2"},
                   {start + 1600, "wave1"}, {start + 2799, "wave1"}, {start + 2800, "wave2"}, {start + 3200, "wave1"}};
    for (const auto& moment : moments) {
        playUntil(moment.at);
        EXPECT_EQ(mixer->currentTheme(true), moment.chunk) << moment.at;
    }
    const SoundClip theme = harbour->buildTheme();
    const std::size_t heard = static_cast<std::size_t>(start + 3200);
    EXPECT_EQ(played(heard), referenceMix({{theme.samples, theme.rate, true, 255, start}}, heard));
    EXPECT_EQ(mixer->statistics().themesStarted, 1u);
    EXPECT_EQ(mixer->statistics().samplesQueued, theme.samples.size());
}

TEST_F(MixerThread, EffectsCompeteByPriority) {
    mixer->playSound(harbour, bell, 255, true, 0, false); // priority 2, slot 1
    mixer->playSound(harbour, horn, 255, true, 0, false); // priority 3, slot 0
    EXPECT_EQ(mixer->currentSound(), "horn");
    mixer->playSound(harbour, gull, 255, true, 0, false); // 1: below both
    mixer->playSound(harbour, horn, 255, true, 0, false); // the same sound again
    EXPECT_EQ(mixer->statistics().soundsStarted, 2u);
    mixer->playSound(harbour, gull, 255, true, 10, false); // above the lower one: bell makes way
    EXPECT_EQ(mixer->currentSound(), "gull");
    EXPECT_EQ(mixer->statistics().soundsStarted, 3u);
    mixer->playSound(harbour, bell, 255, true, 7, false); // horn (3) is now the lower one
    EXPECT_EQ(mixer->statistics().soundsStarted, 4u);
    EXPECT_EQ(mixer->currentSound(), "gull");

    const std::size_t heard = static_cast<std::size_t>(firstHeard + 2000);
    playUntil(heard);
    const SoundClip gullClip = harbour->decode(gull), bellClip = harbour->decode(bell);
    EXPECT_EQ(played(heard), referenceMix({{gullClip.samples, gullClip.rate, true, 255, firstHeard},
                                           {bellClip.samples, bellClip.rate, true, 255, firstHeard}},
                                          heard));
}

// Forced, the same sound starts over from its first sample at the next buffer, cutting off
// the play in progress.
TEST_F(MixerThread, ForcedRequestRestartsTheSameSound) {
    mixer->playSound(harbour, gull, 255, false, 0, false);
    playUntil(2 * mixerBufferSamples); // gull is 882 output samples in
    mixer->playSound(harbour, gull, 255, false, 0, false);
    EXPECT_EQ(mixer->statistics().soundsStarted, 1u);
    mixer->playSound(harbour, gull, 255, false, 0, true);
    EXPECT_EQ(mixer->statistics().soundsStarted, 2u);
    const std::uint64_t restart = firstHeard + 2 * mixerBufferSamples;
    const std::size_t heard = static_cast<std::size_t>(restart + 1300);
    playUntil(heard);
    EXPECT_FALSE(mixer->soundPlaying()); // 1200 output samples after the restart
    const SoundClip clip = harbour->decode(gull);
    ReferenceSource first{clip.samples, clip.rate, false, 255, firstHeard, restart};
    ReferenceSource again{clip.samples, clip.rate, false, 255, restart};
    EXPECT_EQ(played(heard), referenceMix({first, again}, heard));
}

TEST_F(MixerThread, VolumesScaleEachChannel) {
    mixer->setMasterVolume(200);
    mixer->setWaveVolume(170);
    mixer->playTheme(harbour, 90);
    mixer->playSound(harbour, gull, 255, true, 0, false);
    mixer->setSoundVolume(60);
    mixer->playVoice(harbour->decode(bell), 255);
    EXPECT_EQ(mixer->statistics().themeVolume, 90);
    EXPECT_EQ(mixer->statistics().voiceVolume, 255);
    const std::size_t heard = static_cast<std::size_t>(firstHeard + 1500);
    playUntil(heard);
    const SoundClip theme = harbour->buildTheme(), gullClip = harbour->decode(gull), bellClip = harbour->decode(bell);
    EXPECT_EQ(played(heard), referenceMix({{theme.samples, theme.rate, true, 90, firstHeard},
                                           {gullClip.samples, gullClip.rate, true, 60, firstHeard},
                                           {bellClip.samples, bellClip.rate, false, 255, firstHeard}},
                                          heard, 170, 200));

    mixer->setWaveVolume(0);
    playUntil(heard + 2 * mixerBufferSamples);
    EXPECT_EQ(mixer->statistics().peaks, (std::array<std::int32_t, 4>{}));
    mixer->setWaveVolume(255);
    mixer->setThemeVolume(0);
    playUntil(heard + 6 * mixerBufferSamples);
    const auto peaks = mixer->statistics().peaks;
    EXPECT_EQ(peaks[0], 0);
    EXPECT_GT(peaks[1] + peaks[2], 0);
}

TEST_F(MixerThread, LoopTurnedOnAfterTheLastSampleWasMixedStartsOver) {
    mixer->playSound(harbour, bell, 255, false, 0, false); // 100 samples from 1764
    playUntil(mixerBufferSamples);                        // mixed and finished, not yet heard
    mixer->setSoundLoop(true);
    const std::uint64_t again = firstHeard + mixerBufferSamples;
    playUntil(again + 1000);
    EXPECT_TRUE(mixer->soundPlaying());
    const SoundClip clip = harbour->decode(bell);
    EXPECT_EQ(played(static_cast<std::size_t>(again + 1000)),
              referenceMix({{clip.samples, clip.rate, false, 255, firstHeard}, {clip.samples, clip.rate, true, 255, again}},
                           static_cast<std::size_t>(again + 1000)));

    // Looping off: it plays to its end once more; once heard out, turning looping on is too late.
    mixer->setSoundLoop(false);
    playUntil(again + 3000);
    EXPECT_FALSE(mixer->soundPlaying());
    mixer->setSoundLoop(true);
    playUntil(again + 4000);
    EXPECT_FALSE(mixer->soundPlaying());
}

TEST_F(MixerThread, StopRequestsAndClosedBanks) {
    const auto other = testing::makeBank(testing::harbourDesign(), "OTHER.RES");
    mixer->playTheme(harbour, 255);
    mixer->playSound(harbour, bell, 255, true, 0, false);
    mixer->playSound(other, horn, 255, true, 0, false);
    mixer->playVoice(SoundClip{22050, Samples(100000, 500)}, 255);
    playUntil(mixerBufferSamples);

    mixer->bankClosed(harbour); // the theme and bell go; horn, from the other bank, stays
    EXPECT_EQ(mixer->currentTheme(), "none");
    EXPECT_EQ(mixer->currentTheme(true), "none");
    EXPECT_EQ(mixer->currentSound(), "horn");
    playUntil(3 * mixerBufferSamples);
    auto peaks = mixer->statistics().peaks;
    EXPECT_EQ(peaks[0], 0);
    EXPECT_GT(peaks[1], 0); // horn, in slot 0
    EXPECT_EQ(peaks[2], 0);

    mixer->stopSounds();
    EXPECT_FALSE(mixer->soundPlaying());
    EXPECT_EQ(mixer->currentSound(), "none");
    EXPECT_TRUE(mixer->voicePlaying());
    mixer->stopVoice();
    EXPECT_FALSE(mixer->voicePlaying());
    mixer->playTheme(other, 255);
    mixer->stopAll();
    EXPECT_EQ(mixer->currentTheme(), "none");
    const std::uint64_t silentFrom = control->submissions() * mixerBufferSamples;
    playUntil(silentFrom + 500);
    const Samples all = control->recordedSamples();
    EXPECT_EQ(Samples(all.begin() + static_cast<std::ptrdiff_t>(silentFrom), all.end()), Samples(500, 0));
}

TEST_F(MixerThread, RequestErrorsLeaveThePlayingChannels) {
    mixer->playTheme(harbour, 255);
    mixer->playSound(harbour, bell, 255, true, 0, false);
    EXPECT_EQ(failureOf([&] { mixer->playSound(nullptr, 1, 255, false, 0, false); }), "sound is not in an open bank");
    EXPECT_EQ(failureOf([&] { mixer->playTheme(nullptr, 255); }), "theme is not in an open sound bank");
    EXPECT_EQ(failureOf([&] { mixer->playSound(harbour, 9, 255, false, 0, false); }), "sound index outside bank");
    auto silent = testing::harbourDesign();
    silent.playlist = {};
    const auto noTheme = testing::makeBank(silent, "SILENT.RES");
    EXPECT_EQ(failureOf([&] { mixer->playTheme(noTheme, 255); }), "sound bank has no theme playlist");
    EXPECT_EQ(mixer->currentSound(), "bell");
    EXPECT_EQ(mixer->currentTheme(), "Harbour");
}

// A device that refuses a buffer stops the thread; from then on the play requests and the
// completion queries report why, while the rest keeps answering.
TEST_F(MixerThread, RefusedBufferStopsTheMixerWithItsMessage) {
    mixer->playSound(harbour, bell, 255, true, 0, false);
    control->refuseSubmissionsAfter(0);
    control->play(mixerBufferSamples, false);
    std::string failure = "no error";
    for (int tries = 0; tries < 1000 && failure == "no error"; ++tries) {
        failure = failureOf([&] { mixer->soundPlaying(); });
        if (failure == "no error") std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(failure, "cannot submit native mixer buffer");
    EXPECT_EQ(failureOf([&] { mixer->voicePlaying(); }), "cannot submit native mixer buffer");
    EXPECT_EQ(failureOf([&] { mixer->playSound(harbour, gull, 255, false, 0, false); }),
              "cannot submit native mixer buffer");
    EXPECT_EQ(failureOf([&] { mixer->playTheme(harbour, 255); }), "cannot submit native mixer buffer");
    EXPECT_EQ(failureOf([&] { mixer->playVoice(SoundClip{44100, {1}}, 255); }), "cannot submit native mixer buffer");
    EXPECT_EQ(mixer->currentSound(), "bell");
    mixer->stopAll();
    EXPECT_EQ(mixer->currentSound(), "none");
}

TEST(MixerDevice, ClosedAndReleasedWhenTheMixerGoes) {
    auto control = std::make_shared<FakeWaveOutControl>();
    {
        Mixer mixer(std::make_unique<FakeWaveOut>(control));
        ASSERT_TRUE(control->waitForSubmissions(mixerBufferCount));
        EXPECT_EQ(control->preparedBuffers(), mixerBufferCount);
    }
    EXPECT_TRUE(control->closed());
    EXPECT_EQ(control->preparedBuffers(), 0u);
}

TEST(MixerDevice, BufferThatCannotBePreparedClosesTheDevice) {
    auto control = std::make_shared<FakeWaveOutControl>();
    control->failPrepareAt(2);
    EXPECT_EQ(failureOf([&] { Mixer mixer(std::make_unique<FakeWaveOut>(control)); }),
              "cannot prepare native mixer buffer");
    EXPECT_TRUE(control->closed());
    EXPECT_EQ(control->preparedBuffers(), 0u);
    EXPECT_EQ(control->submissions(), 0u);
}

TEST(MixerDevice, PositionKeepsRisingThroughTheWrapAndFailedReadings) {
    DevicePositionTracker tracker;
    EXPECT_EQ(tracker.update(4294967000u), 4294967000u);
    EXPECT_EQ(tracker.update(std::nullopt), 4294967000u);
    EXPECT_EQ(tracker.update(100u), 4294967396u);
    EXPECT_EQ(tracker.update(4294967295u), 8589934591u);
    EXPECT_EQ(tracker.update(0u), 8589934592u);

    auto control = std::make_shared<FakeWaveOutControl>();
    Mixer mixer(std::make_unique<FakeWaveOut>(control));
    ASSERT_TRUE(control->waitForSubmissions(mixerBufferCount));
    control->play(300);
    EXPECT_EQ(mixer.statistics().devicePosition, 300u);
    control->setPositionUnavailable(true);
    control->play(300);
    EXPECT_EQ(mixer.statistics().devicePosition, 300u); // the last known position
}

} // namespace
} // namespace vorn
