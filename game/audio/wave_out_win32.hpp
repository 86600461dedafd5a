#pragma once
// The Windows wave-out device behind WaveOutDevice.
//
// Implements: opening in the mixer's output format (PCM mono, 16-bit, 44100 Hz) with event
// notification, full device volume, preparing, writing and checking the four ring buffers,
// the played-sample position, the wake event, and reset, unprepare and close on destruction.

#include "game/audio/wave_out_device.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vorn {

// The wave mapper: whatever output the user chose in Windows.
inline constexpr std::uint32_t waveMapperDevice = 0xFFFFFFFFu;

// Creates the wake event and opens the device. Failures, each after closing whatever was
// already opened: "cannot create native audio event", "native sound device unavailable",
// "cannot initialize native sound volume" (a device without volume control is accepted).
std::unique_ptr<WaveOutDevice> openWaveOutDevice(std::uint32_t deviceId = waveMapperDevice);

// Buffers prepared on wave-out devices of this process and not yet released again.
std::size_t preparedWaveOutBuffers();

} // namespace vorn
