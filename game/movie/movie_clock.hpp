#pragma once
// The clock a movie plays against: whole ticks of 1/60 second since the movie started.

#include <chrono>
#include <cstdint>

namespace vorn {

class MovieClock {
public:
    virtual ~MovieClock() = default;
    virtual std::uint64_t ticks() = 0;
};

// The steady clock, counted from construction.
class SteadyMovieClock final : public MovieClock {
public:
    SteadyMovieClock() : start_(std::chrono::steady_clock::now()) {}
    std::uint64_t ticks() override {
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_);
        return movieTicks(static_cast<std::uint64_t>(elapsed.count()));
    }
    // Microseconds first, so the product stays far inside 64 bits for any movie's length.
    static std::uint64_t movieTicks(std::uint64_t nanoseconds) { return nanoseconds / 1000 * 60 / 1000000; }

private:
    std::chrono::steady_clock::time_point start_;
};

} // namespace vorn
