#include "game/formats/frame_stream.hpp"

#include "game/formats/packed_bit_reader.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace vorn {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

// Copies count bytes forward, byte by byte in increasing position: a source that overlaps
// the destination from behind repeats its pattern, as the game's copies do.
inline void copyForward(std::uint8_t* out, const std::uint8_t* source, std::size_t count) {
    const std::size_t distance = static_cast<std::size_t>(out - source);
    if (source > out || distance >= count) {
        std::memcpy(out, source, count);
    } else if (distance == 1) {
        std::memset(out, *source, count);
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = source[i];
    }
}

// Everything one frame's decoding works on; kept in locals of one object so the hot loops
// see plain pointers and sizes.
struct FrameDecoder {
    const std::uint8_t* in;
    std::size_t end;        // record length
    std::size_t p;          // record position
    std::uint8_t* out;      // pixel buffer
    std::size_t bufferSize; // the whole pixel buffer, which may exceed the frame
    std::size_t total;      // W × H
    std::size_t width;
    std::size_t o = 0;      // output position

    std::uint8_t nextByte() {
        if (p >= end) fail("truncated frame stream");
        return in[p++];
    }

    void decodeRunRow(std::ptrdiff_t reference) {
        std::size_t x = 0;
        while (x < width) {
            const unsigned header = nextByte();
            unsigned kind;
            std::size_t count;
            if (header >= 8) {
                count = header >> 3;
                kind = header & 7;
            } else {
                kind = header;
                count = static_cast<std::size_t>(nextByte()) + 32;
            }
            if (count > width - x || count > total - o) fail("frame run overruns row");
            decodeRun(kind, count, reference);
            o += count;
            x += count;
        }
    }

    // The start of a copy or prediction source D pixels before o, checked against the
    // whole buffer; -1 when it falls outside.
    std::ptrdiff_t sourceStart(std::ptrdiff_t reference, std::size_t count) const {
        const std::ptrdiff_t start = static_cast<std::ptrdiff_t>(o) - reference;
        if (start < 0 || static_cast<std::size_t>(start) > bufferSize ||
            bufferSize - static_cast<std::size_t>(start) < count)
            return -1;
        return start;
    }

    void decodeRun(unsigned kind, std::size_t count, std::ptrdiff_t reference) {
        std::uint8_t* target = out + o;
        switch (kind) {
        case 0: { // packed, left predictor
            std::uint8_t value = nextByte();
            target[0] = value;
            PackedBitReader bits(in, end, p);
            std::size_t i = 1;
            for (; i + PackedBitReader::codesPerCheck <= count; i += PackedBitReader::codesPerCheck) {
                bits.ensureCodes();
                for (unsigned k = 0; k < PackedBitReader::codesPerCheck; ++k) {
                    value = static_cast<std::uint8_t>(value + bits.takeDelta());
                    target[i + k] = value;
                }
            }
            for (; i < count; ++i) {
                value = static_cast<std::uint8_t>(value + bits.readDelta());
                target[i] = value;
            }
            p = bits.finish();
            break;
        }
        case 1: { // packed, predictor D pixels earlier
            const std::ptrdiff_t start = sourceStart(reference, count);
            if (start < 0) fail("invalid packed predictor");
            const std::uint8_t* predictor = out + start;
            PackedBitReader bits(in, end, p);
            std::size_t i = 0;
            for (; i + PackedBitReader::codesPerCheck <= count; i += PackedBitReader::codesPerCheck) {
                bits.ensureCodes();
                for (unsigned k = 0; k < PackedBitReader::codesPerCheck; ++k)
                    target[i + k] = static_cast<std::uint8_t>(predictor[i + k] + bits.takeDelta());
            }
            for (; i < count; ++i)
                target[i] = static_cast<std::uint8_t>(predictor[i] + bits.readDelta());
            p = bits.finish();
            break;
        }
        case 2: // skip
            break;
        case 3: { // copy from D earlier
            const std::ptrdiff_t start = sourceStart(reference, count);
            if (start < 0) fail("frame copy outside output");
            copyForward(target, out + start, count);
            break;
        }
        case 4: // repeat the pixel before
            if (o == 0) fail("repeat before first pixel");
            std::memset(target, target[-1], count);
            break;
        case 5: // literal
            if (end - p < count) fail("truncated frame stream");
            std::memcpy(target, in + p, count);
            p += count;
            break;
        case 6: // fill
            std::memset(target, nextByte(), count);
            break;
        default: { // back-reference
            if (end - p < 2) fail("truncated frame stream");
            const std::size_t distance = static_cast<std::size_t>(in[p] | (in[p + 1] << 8));
            p += 2;
            if (distance == 0) fail("zero frame backreference");
            const std::ptrdiff_t start = sourceStart(static_cast<std::ptrdiff_t>(distance), count);
            if (start < 0) fail("frame copy outside output");
            copyForward(target, out + start, count);
            break;
        }
        }
    }
};

void decodeDepth(FrameBuffer& target, ResourceBytes record, std::size_t tableStart,
                 std::size_t rows, std::size_t total) {
    const std::uint8_t* in = record.data;
    const std::size_t end = record.size;
    if (end - tableStart < 2 * rows) fail("truncated depth table");
    std::uint8_t* depth = target.depth.data();
    std::size_t q = 0;
    for (std::size_t r = 0; r < rows; ++r) {
        const std::size_t at = tableStart + 2 * r;
        const std::size_t list = tableStart + static_cast<std::size_t>(in[at] | (in[at + 1] << 8));
        if (list >= end) fail("invalid depth row offset");
        const std::size_t runs = in[list];
        const std::size_t first = list + 1;
        if (end - first < 2 * runs) fail("truncated depth runs");
        for (std::size_t i = 0; i < runs; ++i) {
            const std::size_t count = in[first + 2 * i];
            if (count > total - q) fail("depth output overflow");
            std::memset(depth + q, in[first + 2 * i + 1], count);
            q += count;
        }
    }
    if (q != total) fail("depth output length mismatch");
    target.hasDepth = true;
}

} // namespace

void decodeFrame(FrameBuffer& target, ResourceBytes record) {
    const std::int32_t height = readS16(record, 0);
    const std::int32_t width = readS16(record, 2);
    if (width <= 0 || height <= 0 || width > maxFrameSide || height > maxFrameSide)
        fail("invalid frame dimensions");
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t total = w * static_cast<std::size_t>(height);
    target.hasDepth = false;

    // The pixel plane is checked against its full size from the start (max of what it holds
    // and this frame), but its zero-filled growth follows the rows as they are decoded: a row
    // reads at most four rows ahead of itself, so the plane only has to reach five rows past
    // the row's start. A record that announces a large picture and fails after a few bytes
    // then costs what it read, not a zeroed plane of the size it claimed. The capacity is
    // reserved at once, so the plane never moves while rows point into it.
    std::vector<std::uint8_t>& pixels = target.pixels;
    const std::size_t planeSize = std::max(pixels.size(), total);
    pixels.reserve(planeSize);
    FrameDecoder decoder{record.data, record.size, 4, pixels.data(), planeSize, total, w};
    const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(w);
    for (std::int32_t r = 0; r < height; ++r) {
        const std::size_t rowStart = decoder.o;
        const std::size_t reach = std::min(planeSize, rowStart + 5 * w);
        if (pixels.size() < reach) pixels.resize(reach, 0);
        const unsigned mode = static_cast<unsigned>(decoder.nextByte()) >> 2;
        if (mode == 0 || mode > 18) fail("unsupported frame row mode");
        if (mode == 1) {
            if (w > total - rowStart) fail("literal row outside output");
            if (decoder.end - decoder.p < w) fail("truncated frame stream");
            std::memcpy(decoder.out + rowStart, decoder.in + decoder.p, w);
            decoder.p += w;
        } else if (mode >= 11) {
            // 11..14: 4..1 rows back; 15..18: 1..4 rows ahead.
            const std::ptrdiff_t reference =
                mode <= 14 ? (15 - static_cast<std::ptrdiff_t>(mode)) * row
                           : (14 - static_cast<std::ptrdiff_t>(mode)) * row;
            const std::ptrdiff_t start = decoder.sourceStart(reference, w);
            if (start < 0 || w > total - rowStart) fail("frame copy outside output");
            std::memcpy(decoder.out + rowStart, decoder.out + start, w);
        } else if (mode != 10) {
            // 2..5: 4..1 rows back; 6..9: 1..4 rows ahead.
            const std::ptrdiff_t reference =
                mode <= 5 ? (6 - static_cast<std::ptrdiff_t>(mode)) * row
                          : (5 - static_cast<std::ptrdiff_t>(mode)) * row;
            decoder.decodeRunRow(reference);
        }
        decoder.o = rowStart + w;
    }
    if (decoder.o != total) fail("frame output length mismatch");

    // Only a frame whose rows all decoded takes its size; until then the buffer keeps
    // describing planes at least as large as its width and height say.
    if (target.depth.size() < total) target.depth.resize(total, 0);
    target.width = width;
    target.height = height;
    if (decoder.p == record.size) return;
    decodeDepth(target, record, decoder.p, static_cast<std::size_t>(height), total);
}

} // namespace vorn
