#pragma once
// Shared helpers for the picture-format tests: byte vectors, the message a failing call
// raises, and a small deterministic random source.

#include "game/formats/resource_bytes.hpp"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::testing {

using Bytes = std::vector<std::uint8_t>;

inline ResourceBytes viewOf(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

// The message of the std::runtime_error that call throws, or "no error".
inline std::string failureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no error";
}

// xorshift64*: the same pictures on every machine.
class TestRandom {
public:
    explicit TestRandom(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}
    std::uint64_t next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ull;
    }
    unsigned below(unsigned bound) { return static_cast<unsigned>(next() % bound); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(next() >> 56); }

private:
    std::uint64_t state_;
};

} // namespace vorn::testing
