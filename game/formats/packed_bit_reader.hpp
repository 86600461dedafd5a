#pragma once
// The bit stream of packed frame runs: one variable-length delta code per pixel.
//
// Codes, most significant bit first: "1" is delta 0; L zeros (1 to 7), a one and a sign bit
// give +L (sign 1) or -L (sign 0); eight zeros and eight bits v give +v. Bytes at or past
// the end of the record read as zero bits.
//
// The game's reader keeps a 32-bit window: four bytes at the start, then two more each time
// another 16 bits have been used up. It fails when the n-th refill would start more than
// two bytes past the end, which depends only on how many bits the run consumed in total,
// so this reader (a wider window) checks it once when the run is done: see `finish`.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace vorn {

struct PackedCode {
    std::uint8_t length; // 0 marks the 16-bit escape
    std::uint8_t delta;
};

// Indexed by the next nine bits: enough for every code but the escape.
inline constexpr std::array<PackedCode, 512> packedCodeTable = [] {
    std::array<PackedCode, 512> table{};
    for (unsigned top = 2; top < 512; ++top) {
        const unsigned zeros = static_cast<unsigned>(std::countl_zero(top << 23));
        if (zeros == 0) {
            table[top] = {1, 0};
            continue;
        }
        const bool positive = (top >> (7 - zeros)) & 1;
        table[top] = {static_cast<std::uint8_t>(zeros + 2),
                      static_cast<std::uint8_t>(positive ? zeros : 256 - zeros)};
    }
    return table;
}();

class PackedBitReader {
public:
    // Codes that can be taken after one `ensureCodes` without looking at the window again.
    static constexpr unsigned codesPerCheck = 3;

    PackedBitReader(const std::uint8_t* record, std::size_t recordSize, std::size_t start)
        : in_(record), end_(recordSize), start_(start), next_(start) {}

    // Makes room for `codesPerCheck` codes of up to 16 bits each.
    void ensureCodes() {
        if (available_ < 16 * codesPerCheck) refill();
    }

    // The next code's delta (added modulo 256 by the caller); `ensureCodes` must have made
    // room for it.
    std::uint8_t takeDelta() {
        const PackedCode code = packedCodeTable[window_ >> 55];
        std::uint8_t delta = code.delta;
        unsigned length = code.length;
        if (length == 0) { // eight zeros: the escape with its 8-bit value
            delta = static_cast<std::uint8_t>(window_ >> 48);
            length = 16;
        }
        window_ <<= length;
        available_ -= length;
        consumed_ += length;
        return delta;
    }

    std::uint8_t readDelta() {
        if (available_ < 16) refill();
        return takeDelta();
    }

    // The record position after the run: past max(1, ceil(consumed / 8)) bytes. Fails with
    // "frame bit window outside input" when the game's window would have refilled from more
    // than two bytes past the end, then "truncated consumed bit stream" when the stream
    // itself ends past the record.
    std::size_t finish() const {
        if (consumed_ > 16) {
            const std::size_t refills = (consumed_ - 1) / 16; // the refills the game made
            if (end_ - start_ < 2 * refills)
                throw std::runtime_error("frame bit window outside input");
        }
        std::size_t used = (consumed_ + 7) / 8;
        if (used == 0) used = 1;
        if (end_ - start_ < used) throw std::runtime_error("truncated consumed bit stream");
        return start_ + used;
    }

private:
    // Tops the window up to at least 57 bits; bytes past the record read as zero.
    void refill() {
        if (end_ > next_ && end_ - next_ >= 8) {
            std::uint64_t word;
            std::memcpy(&word, in_ + next_, 8);
            if constexpr (std::endian::native == std::endian::little) word = byteswap64(word);
            window_ |= word >> available_;
            next_ += (63 - available_) >> 3;
            available_ |= 56;
            return;
        }
        while (available_ <= 56) {
            const std::uint64_t byte = next_ < end_ ? in_[next_] : 0;
            window_ |= byte << (56 - available_);
            available_ += 8;
            ++next_;
        }
    }

    static std::uint64_t byteswap64(std::uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
        return __builtin_bswap64(v);
#else
        v = ((v & 0x00FF00FF00FF00FFull) << 8) | ((v >> 8) & 0x00FF00FF00FF00FFull);
        v = ((v & 0x0000FFFF0000FFFFull) << 16) | ((v >> 16) & 0x0000FFFF0000FFFFull);
        return (v << 32) | (v >> 32);
#endif
    }

    const std::uint8_t* in_;
    std::size_t end_;
    std::size_t start_;
    std::size_t next_;          // the next record byte to enter the window
    std::uint64_t window_ = 0;  // unread bits, left-aligned
    unsigned available_ = 0;    // unread bits in the window
    std::size_t consumed_ = 0;  // bits this run has used
};

} // namespace vorn
