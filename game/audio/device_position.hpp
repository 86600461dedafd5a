#pragma once
// The device's count of played samples widened to 64 bits: the device counts in 32 bits and
// wraps after about 27 hours at 44100 Hz, while completion and theme-chunk answers compare
// it with 64-bit output sample counts.

#include <cstdint>
#include <optional>

namespace vorn {

class DevicePositionTracker {
public:
    // The position after a reading; a failed reading (nothing) keeps the last known one.
    std::uint64_t update(std::optional<std::uint32_t> reading) {
        if (reading) {
            if (*reading < last_) wraps_ += std::uint64_t{1} << 32;
            last_ = *reading;
        }
        return wraps_ + last_;
    }

private:
    std::uint32_t last_ = 0;
    std::uint64_t wraps_ = 0;
};

} // namespace vorn
