// The mixer on the real wave-out device (under Wine: an ALSA null sink), and the device's
// failure to open.

#include "game/audio/mixer.hpp"
#include "game/audio/wave_out_win32.hpp"
#include "tests/audio/mixer_fixtures.hpp"
#include "tests/support/failure_message.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <chrono>
#include <thread>

namespace vorn {
namespace {

using testing::Samples;
using testing::failureOf;

std::size_t threadsOfThisProcess() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    std::size_t count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

DWORD handlesOfThisProcess() {
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

// Waits up to `limit` for the condition; true when it held.
template <typename Condition>
bool within(std::chrono::milliseconds limit, Condition condition) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(WaveOutDevice, MixerPlaysThemeSoundAndVoiceAndClosesCleanly) {
    const auto bank = testing::makeBank(testing::harbourDesign(), "HARBOUR.RES");
    // One mixer first, so that whatever the sound system sets up once per process exists
    // before the counts are taken.
    { Mixer warmUp(openWaveOutDevice()); }
    const std::size_t threadsBefore = threadsOfThisProcess();
    const DWORD handlesBefore = handlesOfThisProcess();
    {
        Mixer mixer(openWaveOutDevice());
        mixer.playTheme(bank, 255);
        mixer.playSound(bank, 2, 255, false, 0, false);          // "bell": 100 samples
        mixer.playVoice(SoundClip{22050, Samples(4410, 800)}, 255); // 0.2 s
        EXPECT_EQ(mixer.currentSound(), "bell");
        EXPECT_TRUE(mixer.voicePlaying());
        EXPECT_EQ(mixer.currentTheme(), "Harbour");
        EXPECT_TRUE(within(std::chrono::milliseconds(1000), [&] { return !mixer.soundPlaying(); }));
        EXPECT_TRUE(within(std::chrono::milliseconds(1000), [&] { return !mixer.voicePlaying(); }));
        EXPECT_EQ(mixer.currentSound(), "none");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        const MixerStatistics statistics = mixer.statistics();
        EXPECT_GE(statistics.devicePosition, 22050u); // half a second played at least
        EXPECT_EQ(statistics.themesStarted, 1u);
        EXPECT_EQ(statistics.soundsStarted, 1u);
        EXPECT_EQ(statistics.voicesStarted, 1u);
        EXPECT_GT(statistics.peaks[0], 0);
        const std::string chunk = mixer.currentTheme(true);
        EXPECT_TRUE(chunk == "wave1" || chunk == "wave2") << chunk;
        mixer.stopAll();
        EXPECT_EQ(mixer.currentTheme(), "none");
    }
    EXPECT_EQ(preparedWaveOutBuffers(), 0u);
    EXPECT_TRUE(within(std::chrono::milliseconds(1000), [&] { return threadsOfThisProcess() <= threadsBefore; }))
        << threadsOfThisProcess() << " threads, " << threadsBefore << " before";
    EXPECT_EQ(handlesOfThisProcess(), handlesBefore);
}

// A device that does not exist: the mixer cannot start, and nothing is left open. (A wrong
// device number stands for a machine without sound output, which Wine always provides.)
TEST(WaveOutDevice, MissingDeviceIsReportedAndLeavesNothingOpen) {
    const DWORD handlesBefore = handlesOfThisProcess();
    EXPECT_EQ(failureOf([] { Mixer mixer(openWaveOutDevice(4000)); }), "native sound device unavailable");
    EXPECT_EQ(preparedWaveOutBuffers(), 0u);
    EXPECT_EQ(handlesOfThisProcess(), handlesBefore);
}

} // namespace
} // namespace vorn
