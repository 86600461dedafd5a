#pragma once
// Shared helpers for the picture-format tests: byte vectors, the message a failing call
// raises (failure_message.hpp), and a small deterministic random source.

#include "game/formats/resource_bytes.hpp"
#include "tests/support/failure_message.hpp"

#include <cstdint>
#include <vector>

namespace vorn::testing {

using Bytes = std::vector<std::uint8_t>;

inline ResourceBytes viewOf(const Bytes& bytes) { return {bytes.data(), bytes.size()}; }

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
