#pragma once
// A movie sound output that plays nothing and writes down what was asked of it, shared by
// every device one opener made, in order: "open RATE", "prepare INDEX BYTES loop=BEGIN/END",
// "submit INDEX", "close". Tests set whether buffers are done, the played position and which
// step fails.

#include "game/movie/movie_audio_device.hpp"

#include <memory>
#include <string>
#include <vector>

namespace vorn::testing {

struct FakeMovieAudio {
    std::vector<std::string> log;
    std::vector<std::vector<std::int16_t>> buffers; // what the last device's buffers held
    bool openFails = false;
    bool prepareFails = false;
    bool submitFails = false;
    bool done = false;
    std::uint64_t position = 0;
    int openDevices = 0;

    MovieAudioOpener opener();
};

class FakeMovieAudioDevice final : public MovieAudioDevice {
public:
    explicit FakeMovieAudioDevice(FakeMovieAudio& audio) : audio_(audio) { ++audio_.openDevices; }
    ~FakeMovieAudioDevice() override {
        audio_.log.push_back("close");
        --audio_.openDevices;
    }
    bool prepare(std::size_t index, const std::int16_t* samples, std::uint32_t bytes, bool loopBegin,
                 bool loopEnd) override {
        if (audio_.prepareFails) return false;
        audio_.log.push_back("prepare " + std::to_string(index) + " " + std::to_string(bytes) + " loop=" +
                             std::to_string(loopBegin ? 1 : 0) + "/" + std::to_string(loopEnd ? 1 : 0));
        if (audio_.buffers.size() <= index) audio_.buffers.resize(index + 1);
        audio_.buffers[index].assign(samples, samples + bytes / 2);
        return true;
    }
    bool submit(std::size_t index) override {
        if (audio_.submitFails) return false;
        audio_.log.push_back("submit " + std::to_string(index));
        return true;
    }
    bool done(std::size_t) override { return audio_.done; }
    std::uint64_t playedSamples() override { return audio_.position; }

private:
    FakeMovieAudio& audio_;
};

inline MovieAudioOpener FakeMovieAudio::opener() {
    return [this](std::uint32_t rate) -> std::unique_ptr<MovieAudioDevice> {
        if (openFails) return nullptr;
        log.push_back("open " + std::to_string(rate));
        buffers.clear();
        return std::make_unique<FakeMovieAudioDevice>(*this);
    };
}

} // namespace vorn::testing
