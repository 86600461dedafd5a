// The mixer: a second of four busy channels mixed at the output rate, against memcpy of the
// same second of output; and the mixer thread's share of one core while it keeps a device
// playing in real time (the device is the test fake, played at 10 ms a buffer).

#include "bench/ratio_reporter.hpp"
#include "game/audio/channel_mixer.hpp"
#include "game/audio/mixer.hpp"
#include "tests/audio/mixer_fixtures.hpp"
#include "tests/support/fake_wave_out.hpp"

#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace {

using vorn::mixerBufferSamples;
using vorn::mixerOutputRate;

constexpr std::size_t secondOfOutput = mixerOutputRate;

void BM_MemcpyOutputSecond(benchmark::State& state) {
    std::vector<std::int16_t> source(secondOfOutput, 3), copy(secondOfOutput);
    for (auto _ : state) {
        std::memcpy(copy.data(), source.data(), secondOfOutput * sizeof(std::int16_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyOutputSecond);

// Theme, two effects and voice all playing, at the rates the game's sounds use, in the
// thread's buffers of 441 samples.
void BM_MixFourBusyChannelsSecond(benchmark::State& state) {
    vorn::ChannelMixer mixer;
    mixer.masterVolume = 230;
    mixer.waveVolume = 198;
    const std::uint32_t rates[] = {22050, 11025, 44100, 22050};
    for (std::size_t c = 0; c < 4; ++c)
        mixer.start(c, vorn::SoundClip{rates[c], vorn::testing::toneSamples(200000, 0.01 * double(c + 1), 12000)}, true,
                    static_cast<std::uint8_t>(200 + c));
    std::vector<std::int16_t> out(secondOfOutput);
    for (auto _ : state) {
        for (std::size_t done = 0; done < secondOfOutput; done += mixerBufferSamples)
            mixer.mix(out.data() + done, mixerBufferSamples);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_MixFourBusyChannelsSecond);

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// Two seconds of real-time playing with theme, two effects and voice; the process's CPU
// time less this (the pacing) thread's is the mixer thread's.
void BM_MixerThreadWhilePlaying(benchmark::State& state) {
    const auto bank = vorn::testing::makeBank(vorn::testing::harbourDesign());
    double share = 0;
    for (auto _ : state) {
        auto control = std::make_shared<vorn::testing::FakeWaveOutControl>();
        control->setRecording(false);
        vorn::Mixer mixer(std::make_unique<vorn::testing::FakeWaveOut>(control));
        control->waitForSubmissions(vorn::mixerBufferCount);
        mixer.playTheme(bank, 255);
        mixer.playSound(bank, 1, 255, true, 0, false);
        mixer.playSound(bank, 2, 255, true, 0, false);
        mixer.playVoice(vorn::SoundClip{22050, vorn::testing::toneSamples(100000, 0.02, 9000)}, 255);

        const double processBefore = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        const double pacerBefore = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        const auto start = std::chrono::steady_clock::now();
        constexpr int buffers = 200;
        for (int k = 1; k <= buffers; ++k) {
            std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * k));
            control->play(mixerBufferSamples);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double mixerThread = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processBefore) -
                                   (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - pacerBefore);
        share = mixerThread / wall;
    }
    state.counters["mixer_thread_core_percent"] = share * 100;
}
BENCHMARK(BM_MixerThreadWhilePlaying)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    return vorn::bench::runWithRatios(argc, argv, {{"BM_MixFourBusyChannelsSecond", "BM_MemcpyOutputSecond"}});
}
