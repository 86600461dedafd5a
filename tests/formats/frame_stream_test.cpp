/*
 * Tests decodeFrame, which turns one byte record into the pixels and optional depth values of a
 * FrameBuffer. Hand-written records pin down each rule with known bytes and pictures, and failing
 * ones pin down the exact message. A second, slower decoder written here serves as the yardstick:
 * random layouts become records, some are damaged, and both decoders must then give the same
 * planes or the same message. A FrameBuffer is state carried from record to record, since
 * unchanged rows, skipped runs and copies from rows ahead read what earlier frames left, so the
 * order of decodes on one buffer matters.
 */
#include "game/formats/frame_stream.hpp"
#include "tests/formats/picture_test_support.hpp"
#include "tools/authoring/frame_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {
namespace {

using namespace vorn::testing;
using authoring::DeltaCode;
using authoring::FrameRecordLayout;
using authoring::FrameRow;
using authoring::FrameRun;
using authoring::FrameRunKind;

// A deliberately plain second decoder that follows the game's reader step by step: a 32-bit
// window loaded with four bytes and refilled by two bytes whenever another 16 bits are used
// up, predictor and copy checks on every pixel. The fast decoder must agree with it on
// every picture and every failure.
struct ReferenceDecoder {
    // Both members are references, so the record and the plane must outlive the decoder. The plane
    // has to be the pixels vector of the same FrameBuffer that is passed to decode, which takes
    // depth and dimensions from that argument but pixels from here.
    const Bytes& in;
    std::vector<std::uint8_t>& out;
    std::size_t total = 0;

    // The text is compared word for word with the fast decoder's, so both the wording and the
    // order of the checks below are part of what the tests hold fixed.
    [[noreturn]] static void fail(const char* message) { throw std::runtime_error(message); }
    // Bytes past the end read as zero, because the window loads ahead of what the codes may need.
    // Whether bytes really used were missing is decided later, in afterCode and end.
    std::uint8_t byteAt(std::size_t i) const { return i < in.size() ? in[i] : 0; }

    // Reads variable-length codes from the top bit down. Between codes at least 16 unread bits are
    // held, and no code is longer than 16 bits, so bit never meets an empty window as long as
    // afterCode runs after each code.
    struct Window {
        const ReferenceDecoder& owner;
        std::size_t start;
        std::uint32_t bits = 0;
        unsigned held = 32;   // unread bits in the window
        std::size_t used = 0; // bits consumed
        std::size_t refills = 0;
        Window(const ReferenceDecoder& o, std::size_t s) : owner(o), start(s) {
            // The first byte ends up in the highest bits, which is where bit takes from.
            for (std::size_t i = 0; i < 4; ++i) bits = (bits << 8) | o.byteAt(s + i);
        }
        unsigned bit() {
            if (held == 0) ADD_FAILURE() << "the 32-bit window ran dry";
            const unsigned value = (bits >> 31) & 1;
            bits <<= 1;
            --held;
            ++used;
            return value;
        }
        void afterCode() {
            // One refill per code is enough, since a code uses at most 16 bits. With 16 bits used
            // nothing happens yet; the 17th brings the first refill, the 33rd the second.
            if (used > 16 * (refills + 1)) {
                ++refills;
                // The n-th refill asks only that the first 2n stream bytes exist, which are the
                // ones already used up. The two bytes it loads may lie past the input and are then
                // zeros.
                if (start + 2 * refills > owner.in.size()) fail("frame bit window outside input");
                const std::uint32_t added = (static_cast<std::uint32_t>(owner.byteAt(start + 2 + 2 * refills)) << 8) |
                                            owner.byteAt(start + 3 + 2 * refills);
                // Puts the new bytes directly below the unread bits. After 17 bits used, 15 are
                // held, so the 16 new bits shift left by 1 and 31 are held.
                bits |= added << (16 - held);
                held += 16;
            }
        }
        // Decodes one pixel difference. A leading 1 means zero; one to seven zeros, a 1 and a sign
        // bit mean plus or minus that number of zeros; eight zeros are an escape followed by the
        // value in eight plain bits. So 011 is +1, 010 is −1, and the longest code takes 16 bits.
        std::uint8_t delta() {
            if (bit()) return afterCode(), 0;
            unsigned zeros = 1;
            while (zeros < 8 && !bit()) ++zeros;
            std::uint8_t result;
            // At eight zeros the loop has stopped without reading a closing 1, so the next bit
            // already belongs to the value. Below eight the closing 1 has been consumed and the
            // sign comes next.
            if (zeros == 8) {
                unsigned v = 0;
                for (int i = 0; i < 8; ++i) v = (v << 1) | bit();
                result = static_cast<std::uint8_t>(v);
            } else {
                // Negative differences are kept modulo 256, so −7 is 249, and adding it to a pixel
                // in eight bits wraps to the right result.
                result = static_cast<std::uint8_t>(bit() ? zeros : 256 - zeros);
            }
            afterCode();
            return result;
        }
        // Gives the input position after the stream, which is padded to whole bytes: 40 bits take
        // 5 bytes, 41 take 6. A stream with no codes still takes one byte, as happens for a
        // left-predicted run of one pixel.
        std::size_t end() const {
            const std::size_t bytes = std::max<std::size_t>(1, (used + 7) / 8);
            if (start + bytes > owner.in.size()) fail("truncated consumed bit stream");
            return start + bytes;
        }
    };

    // Decodes height, width, the rows from top to bottom, and then depth if bytes remain.
    // Dimensions and planes are changed before the rows are read, so after a failure the target
    // holds a partial picture under the new size and must not be carried on.
    void decode(FrameBuffer& target) {
        if (in.size() < 4) fail("byte range outside resource");
        // Both dimensions are signed 16-bit little-endian, height first. 0x8000 therefore becomes
        // −32768 and is refused with the zero sizes.
        const int h = static_cast<std::int16_t>(in[0] | (in[1] << 8));
        const int w = static_cast<std::int16_t>(in[2] | (in[3] << 8));
        if (w <= 0 || h <= 0 || w > 4096 || h > 4096) fail("invalid frame dimensions");
        // At most 4096 × 4096 = 16777216, which fits an int, so the product cannot overflow.
        total = static_cast<std::size_t>(w * h);
        // Planes only grow. Pixels of a larger earlier frame stay behind the current one, and
        // newly added pixels are zero.
        if (out.size() < total) out.resize(total, 0);
        if (target.depth.size() < total) target.depth.resize(total, 0);
        target.width = w;
        target.height = h;
        target.hasDepth = false;
        // Reads are checked against the whole plane and writes against this frame's total. A copy
        // from rows ahead may thus reach pixels past the current frame that an earlier, larger one
        // left there.
        const long long size = static_cast<long long>(out.size());
        long long o = 0;
        std::size_t p = 4;
        const auto next = [&] {
            if (p >= in.size()) fail("truncated frame stream");
            return in[p++];
        };
        for (int r = 0; r < h; ++r) {
            // The low two bits of the row header are ignored: 0x04 and 0x07 both give mode 1.
            const unsigned mode = next() >> 2;
            if (mode == 0 || mode > 18) fail("unsupported frame row mode");
            // The distance to the source row in pixels, positive for rows above and negative for
            // rows below. Modes 2 to 5 and 11 to 14 look 4, 3, 2 and 1 rows back; modes 6 to 9 and
            // 15 to 18 look 1, 2, 3 and 4 rows ahead. With width 10, mode 4 gives 20 and mode 7
            // gives −20.
            long long d = 0;
            if (mode >= 2 && mode <= 5) d = (6 - mode) * w;
            if (mode >= 6 && mode <= 9) d = (5 - static_cast<long long>(mode)) * w;
            if (mode >= 11 && mode <= 14) d = (15 - mode) * w;
            if (mode >= 15) d = (14 - static_cast<long long>(mode)) * w;
            if (mode == 1) {
                if (o + w > static_cast<long long>(total)) fail("literal row outside output");
                for (int i = 0; i < w; ++i) out[static_cast<std::size_t>(o + i)] = next();
                o += w;
            } else if (mode == 10) {
                // The row keeps what the plane already holds: the carried frame's pixels, or zeros
                // in a fresh buffer.
                o += w;
            } else if (mode >= 11) {
                const long long s = o - d;
                if (s < 0 || s + w > size || o + w > static_cast<long long>(total)) fail("frame copy outside output");
                for (int i = 0; i < w; ++i) out[static_cast<std::size_t>(o + i)] = out[static_cast<std::size_t>(s + i)];
                o += w;
            } else {
                // Modes 2 to 9 build the row from runs until exactly w pixels are covered; the row
                // mode only supplies the distance that kinds 1 and 3 use.
                int x = 0;
                while (x < w) {
                    const unsigned c = next();
                    // The low three bits are the kind and the upper five the count, so 0x2F is
                    // kind 7 with count 5.
                    unsigned kind = c & 7;
                    long long count = c >> 3;
                    // A count field of zero marks the long form: the whole byte is the kind and
                    // the next byte plus 32 is the count, which gives 32 to 287. No run can
                    // therefore be empty, and x advances on each pass.
                    if (c < 8) {
                        kind = c;
                        count = next() + 32;
                    }
                    if (count > w - x || o + count > static_cast<long long>(total)) fail("frame run overruns row");
                    const auto at = [&](long long i) -> std::uint8_t& { return out[static_cast<std::size_t>(i)]; };
                    switch (kind) {
                    // Predicts from the left. The first pixel is stored plainly, and each later
                    // one adds a difference to the pixel just written, which is why the pixels
                    // must be produced in order.
                    case 0: {
                        at(o) = next();
                        Window bits(*this, p);
                        for (long long i = 1; i < count; ++i) at(o + i) = static_cast<std::uint8_t>(at(o + i - 1) + bits.delta());
                        // The next run header starts on a whole byte after the stream. Bytes the
                        // window loaded ahead are not consumed.
                        p = bits.end();
                        break;
                    }
                    case 1: {
                        // Predicts from the row at distance d. Near the top a row back gives a
                        // negative start, and near the end of the plane a row ahead runs past it;
                        // both are refused before any bits are read.
                        if (o - d < 0 || o - d + count > size) fail("invalid packed predictor");
                        Window bits(*this, p);
                        for (long long i = 0; i < count; ++i) at(o + i) = static_cast<std::uint8_t>(at(o + i - d) + bits.delta());
                        p = bits.end();
                        break;
                    }
                    // Leaves these pixels as they are in the plane; only the positions below move
                    // on.
                    case 2: break;
                    case 3:
                    case 7: {
                        long long s = o - d;
                        if (kind == 7) {
                            if (p + 2 > in.size()) fail("truncated frame stream");
                            // The distance counts pixels back from the run's first pixel through
                            // the whole plane, so it may cross into earlier rows whatever the row
                            // mode is.
                            const long long distance = in[p] | (in[p + 1] << 8);
                            p += 2;
                            if (distance == 0) fail("zero frame backreference");
                            s = o - distance;
                        }
                        if (s < 0 || s + count > size) fail("frame copy outside output");
                        // Copies one pixel at a time from the left, so a source that overlaps the
                        // target repeats itself: distance 2 after pixels 1, 2 yields 1, 2, 1, 2. A
                        // block copy would break this.
                        for (long long i = 0; i < count; ++i) at(o + i) = at(s + i);
                        break;
                    }
                    case 4:
                        // Only the very first pixel of the plane has no predecessor. At the start
                        // of a later row the predecessor is the last pixel of the row above.
                        if (o == 0) fail("repeat before first pixel");
                        for (long long i = 0; i < count; ++i) at(o + i) = at(o - 1);
                        break;
                    case 5:
                        for (long long i = 0; i < count; ++i) at(o + i) = next();
                        break;
                    default: {
                        const std::uint8_t v = next();
                        for (long long i = 0; i < count; ++i) at(o + i) = v;
                    }
                    }
                    o += count;
                    x += static_cast<int>(count);
                }
            }
        }
        if (o != static_cast<long long>(total)) fail("frame output length mismatch");
        // A record that ends here has no depth. Any leftover byte at all is taken as the start of
        // a depth table, which needs two bytes for each row.
        if (p == in.size()) return;
        if (in.size() - p < 2 * static_cast<std::size_t>(h)) fail("truncated depth table");
        std::size_t q = 0;
        for (int r = 0; r < h; ++r) {
            // Offsets are little-endian and count from the start of the table, not of the record.
            // Each leads to a run count followed by pairs of length and value.
            const std::size_t f = in[p + 2 * r] | (in[p + 2 * r + 1] << 8);
            if (p + f >= in.size()) fail("invalid depth row offset");
            const std::size_t n = in[p + f];
            if (in.size() - (p + f + 1) < 2 * n) fail("truncated depth runs");
            for (std::size_t i = 0; i < n; ++i) {
                const std::size_t c = in[p + f + 1 + 2 * i];
                if (c > total - q) fail("depth output overflow");
                for (std::size_t k = 0; k < c; ++k) target.depth[q + k] = in[p + f + 2 + 2 * i];
                // The write position continues from row to row, so a row's runs may spill into the
                // next rows. Only the sum over all rows must equal the number of pixels.
                q += c;
            }
        }
        if (q != total) fail("depth output length mismatch");
        target.hasDepth = true;
    }
};

// Runs the reference decoder and returns its message, or "no error" on success, in the same form
// the fast decoder's outcome is caught in.
std::string referenceDecode(FrameBuffer& target, const Bytes& record) {
    return failureOf([&] { ReferenceDecoder{record, target.pixels}.decode(target); });
}

std::size_t frameSize(const FrameBuffer& frame) {
    return static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
}

Bytes frameHeader(std::uint16_t height, std::uint16_t width) {
    return {static_cast<std::uint8_t>(height), static_cast<std::uint8_t>(height >> 8),
            static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8)};
}

Bytes with(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Returns just the current frame's pixels, as the plane can be longer than width times height.
// Pass a buffer to decode on top of its earlier frame; without one the frame starts fresh.
// Failures pass through to the caller.
Bytes decodePixels(const Bytes& record, FrameBuffer* carried = nullptr) {
    FrameBuffer own;
    FrameBuffer& frame = carried ? *carried : own;
    decodeFrame(frame, viewOf(record));
    return Bytes(frame.pixels.begin(), frame.pixels.begin() + static_cast<std::ptrdiff_t>(frameSize(frame)));
}

TEST(FrameDecode, HandWrittenRecords) {
    // Row headers in these records are the mode shifted left by two: 0x04 is the literal mode 1,
    // 0x28 the unchanged mode 10, and 0x14 mode 5, whose row is made of runs.
    const Bytes literal = with(frameHeader(1, 1), {0x04, 0x7F});
    FrameBuffer frame;
    decodeFrame(frame, viewOf(literal));
    EXPECT_EQ(frame.pixels[0], 0x7F);
    EXPECT_FALSE(frame.hasDepth);

    EXPECT_EQ(decodePixels(with(frameHeader(1, 3), {0x28})), (Bytes{0, 0, 0})); // unchanged row

    // Long-form literal of 32 (header 05, count byte 0), then 0D: a literal of 1.
    Bytes longLiteral = with(frameHeader(1, 33), {0x14, 0x05, 0x00});
    for (std::uint8_t i = 0; i < 32; ++i) longLiteral.push_back(i);
    longLiteral.insert(longLiteral.end(), {0x0D, 0xEE});
    Bytes expected(32);
    for (std::uint8_t i = 0; i < 32; ++i) expected[i] = i;
    expected.push_back(0xEE);
    EXPECT_EQ(decodePixels(longLiteral), expected);

    // Kind 0, count 4, literal 50, stream F0 (three one-bit zero deltas) occupies one byte:
    // the fill run after it is read from the next byte.
    EXPECT_EQ(decodePixels(with(frameHeader(1, 5), {0x14, 0x20, 0x50, 0xF0, 0x0E, 0x11})),
              (Bytes{0x50, 0x50, 0x50, 0x50, 0x11}));

    // Codes 011 (+1), 010 (−1), 0000000011111111 (+255), 000000011 (+7), 000000010 (−7):
    // 40 bits in 0x68 0x03 0xFC 0x06 0x02.
    EXPECT_EQ(decodePixels(with(frameHeader(1, 6), {0x14, 0x30, 0x10, 0x68, 0x03, 0xFC, 0x06, 0x02})),
              (Bytes{0x10, 0x11, 0x10, 0x0F, 0x16, 0x0F}));

    // Back-reference distance 1, count 5 repeats the pixel before it.
    EXPECT_EQ(decodePixels(with(frameHeader(1, 6), {0x14, 0x0E, 0x42, 0x2F, 0x01, 0x00})), Bytes(6, 0x42));
    // Distance 2 repeats a two-pixel pattern.
    EXPECT_EQ(decodePixels(with(frameHeader(1, 7), {0x14, 0x15, 0x01, 0x02, 0x2F, 0x02, 0x00})),
              (Bytes{1, 2, 1, 2, 1, 2, 1}));
    // Repeat previous (kind 4) continues from the row above's last pixel.
    EXPECT_EQ(decodePixels(with(frameHeader(2, 2), {0x04, 0x03, 0x09, 0x14, 0x14})), (Bytes{3, 9, 9, 9}));
}

TEST(FrameDecode, RowModesAndCopiesReferenceTheRightRows) {
    // Rows 0..3 literal, then row 4 copies 4 rows back (mode 11), row 5 copies 1 back
    // (mode 14), row 6 runs against 2 rows back (mode 4): copy 1, packed row +1 for 1.
    const Bytes record = with(frameHeader(7, 2), {0x04, 1, 2, 0x04, 3, 4, 0x04, 5, 6, 0x04, 7, 8,
                                                 11 << 2, 14 << 2, 4 << 2, 0x0B, 0x09, 0x60});
    // Row 6 reads row 4, itself a copy made earlier in this record: 0x0B copies its 1, and 0x09
    // with the bits 011 turns its 2 into 3.
    EXPECT_EQ(decodePixels(record), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 1, 2, 1, 3}));
}

// Rows are decoded from the top down, so a row below still holds the earlier frame when it is
// read. Row 0 takes 3, 4 before row 1 is overwritten with 5, 6.
TEST(FrameDecode, RowsAheadReadTheCarriedFrame) {
    FrameBuffer frame;
    decodeFrame(frame, viewOf(with(frameHeader(3, 2), {0x04, 1, 2, 0x04, 3, 4, 0x04, 5, 6})));
    // Row 0 copies one row ahead (mode 15); row 1 copies 1 ahead by runs (mode 6, kind 3),
    // then row 2 is unchanged.
    decodeFrame(frame, viewOf(with(frameHeader(3, 2), {15 << 2, 6 << 2, 0x13, 10 << 2})));
    EXPECT_EQ(Bytes(frame.pixels.begin(), frame.pixels.begin() + 6), (Bytes{3, 4, 5, 6, 5, 6}));
}

TEST(FrameDecode, LastRowCannotLookPastTheBuffer) {
    // A 2 × 1 frame on a fresh buffer: one row ahead lies outside it.
    EXPECT_EQ(failureOf([&] { decodePixels(with(frameHeader(1, 2), {6 << 2, 0x11, 0xFF})); }),
              "invalid packed predictor");
    EXPECT_EQ(failureOf([&] { decodePixels(with(frameHeader(1, 2), {6 << 2, 0x13})); }),
              "frame copy outside output");
    EXPECT_EQ(failureOf([&] { decodePixels(with(frameHeader(1, 2), {15 << 2})); }),
              "frame copy outside output");
}

// A record that claims a 4096 × 4096 picture and fails within its first rows grows the
// planes only as far as those rows reach, and leaves the buffer describing its last frame.
TEST(FrameDecode, AFailingRecordCostsWhatItReadNotWhatItClaimed) {
    FrameBuffer frame;
    decodeFrame(frame, viewOf(with(frameHeader(2, 3), {0x04, 1, 2, 3, 0x28})));
    // Two unchanged rows pass over 8192 pixels, and the third header has mode 0 and fails. The
    // reference decoder is left out here, since it sizes both planes for the full claim at once.
    const Bytes claims = with(frameHeader(4096, 4096), {0x28, 0x28, 0x00});
    EXPECT_EQ(failureOf([&] { decodeFrame(frame, viewOf(claims)); }), "unsupported frame row mode");
    EXPECT_LE(frame.pixels.size(), 8u * 4096u); // three rows and the four after them at most
    EXPECT_LT(frame.depth.size(), 4096u);
    EXPECT_EQ(frame.width, 3);
    EXPECT_EQ(frame.height, 2);
    EXPECT_EQ(Bytes(frame.pixels.begin(), frame.pixels.begin() + 3), (Bytes{1, 2, 3}));

    // A fresh buffer whose first row copies four rows ahead reads zeros the plane grew to.
    EXPECT_EQ(decodePixels(with(frameHeader(5, 2), {18 << 2, 0x04, 7, 8, 0x28, 0x28, 0x28})),
              (Bytes{0, 0, 7, 8, 0, 0, 0, 0, 0, 0}));
}

TEST(FrameDecode, DepthRunsFillThePlaneAcrossRows) {
    // 4 × 2 frame: depth row 0 holds runs of 3 and 5, row 1 none.
    const Bytes record = with(frameHeader(2, 4), {0x04, 1, 2, 3, 4, 0x28, 0x04, 0x00, 0x09, 0x00,
                                                 0x02, 0x03, 0x0A, 0x05, 0x0B, 0x00});
    // The table takes 4 bytes, so row 0's runs start at offset 4. Their count byte and two pairs
    // fill 5 bytes, which puts row 1's empty list at offset 9.
    FrameBuffer frame;
    decodeFrame(frame, viewOf(record));
    EXPECT_TRUE(frame.hasDepth);
    EXPECT_EQ(Bytes(frame.depth.begin(), frame.depth.begin() + 8), (Bytes{10, 10, 10, 11, 11, 11, 11, 11}));
    // A following frame without depth keeps the plane and clears the flag.
    decodeFrame(frame, viewOf(with(frameHeader(2, 4), {0x28, 0x28})));
    EXPECT_FALSE(frame.hasDepth);
    EXPECT_EQ(frame.depth[0], 10);
}

TEST(FrameDecode, FailuresCarryTheirMessages) {
    // Several records sit right at a limit. In "16 bits used, 1 byte present" the byte 00 starts
    // an escape whose value bits come from the zeros past the input; no refill is due at 16 bits,
    // so the shortage shows only when the stream's end is worked out. In "run overruns" 0x1E is a
    // fill of 3 in a row of 2.
    const struct {
        const char* what;
        Bytes record;
        const char* message;
    } cases[] = {
        {"three bytes", {1, 0, 1}, "byte range outside resource"},
        {"zero height", frameHeader(0, 1), "invalid frame dimensions"},
        {"width 4097", frameHeader(1, 4097), "invalid frame dimensions"},
        {"negative width", frameHeader(1, 0x8000), "invalid frame dimensions"},
        {"no rows", frameHeader(1, 1), "truncated frame stream"},
        {"mode 0", with(frameHeader(1, 1), {0x03}), "unsupported frame row mode"},
        {"mode 19", with(frameHeader(1, 1), {19 << 2}), "unsupported frame row mode"},
        {"literal row short", with(frameHeader(1, 2), {0x04, 1}), "truncated frame stream"},
        {"run overruns", with(frameHeader(1, 2), {0x14, 0x1E, 0}), "frame run overruns row"},
        {"long count missing", with(frameHeader(1, 40), {0x14, 0x05}), "truncated frame stream"},
        {"repeat first", with(frameHeader(1, 1), {0x14, 0x0C}), "repeat before first pixel"},
        {"zero distance", with(frameHeader(1, 2), {0x14, 0x0E, 1, 0x0F, 0, 0}), "zero frame backreference"},
        {"distance short", with(frameHeader(1, 2), {0x14, 0x0E, 1, 0x0F, 1}), "truncated frame stream"},
        {"distance too far", with(frameHeader(1, 2), {0x14, 0x0E, 1, 0x0F, 2, 0}), "frame copy outside output"},
        {"copy row back at top", with(frameHeader(1, 1), {0x14, 0x0B}), "frame copy outside output"},
        {"predictor row back at top", with(frameHeader(1, 1), {0x14, 0x09, 0xFF}), "invalid packed predictor"},
        {"fill without value", with(frameHeader(1, 1), {0x14, 0x0E}), "truncated frame stream"},
        {"left packed without literal", with(frameHeader(1, 1), {0x14, 0x08}), "truncated frame stream"},
        {"left packed count 1 owes a byte", with(frameHeader(1, 1), {0x14, 0x08, 0x05}), "truncated consumed bit stream"},
        {"16 bits used, 1 byte present", with(frameHeader(1, 2), {0x14, 0x10, 0x05, 0x00}), "truncated consumed bit stream"},
        {"depth table short", with(frameHeader(1, 1), {0x04, 0x00, 0x00}), "truncated depth table"},
        {"depth offset past end", with(frameHeader(1, 1), {0x04, 0x00, 0x02, 0x00}), "invalid depth row offset"},
        {"depth runs short", with(frameHeader(1, 1), {0x04, 0x00, 0x02, 0x00, 0x01, 0x01}), "truncated depth runs"},
        {"depth overflow", with(frameHeader(1, 1), {0x04, 0x00, 0x02, 0x00, 0x01, 0x02, 0x00}), "depth output overflow"},
        {"depth short", with(frameHeader(1, 2), {0x04, 0x00, 0x00, 0x02, 0x00, 0x01, 0x01, 0x00}), "depth output length mismatch"},
    };
    // Each case gets fresh buffers, so neither pixels nor plane size from one record can affect
    // the next. Checking the reference too shows that it reports these failures itself and not
    // merely whatever the fast decoder does.
    for (const auto& c : cases) {
        FrameBuffer frame;
        EXPECT_EQ(failureOf([&] { decodeFrame(frame, viewOf(c.record)); }), c.message) << c.what;
        FrameBuffer reference;
        EXPECT_EQ(referenceDecode(reference, c.record), c.message) << c.what << " (reference)";
    }
    // One byte more than a 1 × 1 literal frame is a depth table that does not fit.
    EXPECT_EQ(failureOf([&] { decodePixels(with(frameHeader(1, 1), {0x04, 0x7F, 0x00})); }), "truncated depth table");
}

TEST(FrameDecode, BitWindowRefillsAtTheGameBoundaries) {
    // Kind 0 runs of 60 escapes (16 bits each) need 120 stream bytes; the n-th refill
    // happens after 16n + 1 bits, also on the last pixel.
    for (std::size_t cut = 0; cut <= 6; ++cut) {
        FrameRecordLayout layout{61, 1, {{authoring::rowRunsBack(1), {}, {}, 0}}, std::nullopt};
        FrameRun run{FrameRunKind::packedLeft, 61, {0x80}, {}, 0, true};
        // The count of 120 bytes holds only if deltas 0 to 7, which also have shorter codes, are
        // written as 16-bit escapes.
        for (int i = 0; i < 60; ++i) run.deltas.push_back({static_cast<std::uint8_t>(i), true});
        layout.rows[0].runs.push_back(run);
        Bytes record = authoring::writeFrameRecord(layout);
        record.resize(record.size() - cut);
        FrameBuffer fast;
        FrameBuffer reference;
        EXPECT_EQ(failureOf([&] { decodeFrame(fast, viewOf(record)); }), referenceDecode(reference, record)) << cut;
    }
}

// Random frames through the writer with every row mode and run kind, then random damage:
// the fast decoder and the reference agree on pixels, depth and failure messages.
FrameRecordLayout randomLayout(TestRandom& random, int width, int height) {
    // Builds a layout whose runs fill each row exactly, but does not promise that it decodes: a
    // row mode or distance may point outside the plane. Both decoders must then fail alike.
    FrameRecordLayout layout{width, height, {}, std::nullopt};
    for (int r = 0; r < height; ++r) {
        FrameRow row;
        const unsigned pick = random.below(10);
        if (pick == 0) {
            row.mode = authoring::rowLiteral;
            for (int x = 0; x < width; ++x) row.literal.push_back(random.byte());
        } else if (pick == 1) {
            row.mode = authoring::rowUnchanged;
        } else if (pick == 2) {
            row.mode = 11 + random.below(8);
        } else {
            row.mode = 2 + random.below(8);
            int x = 0;
            while (x < width) {
                FrameRun run;
                run.kind = static_cast<FrameRunKind>(random.below(8));
                // 287 is the longest run the format can hold, 32 plus a count byte of 255.
                run.count = 1 + random.below(static_cast<unsigned>(std::min(width - x, 287)));
                run.longHeader = run.count >= 32 && random.below(2);
                if (run.kind == FrameRunKind::literal)
                    for (unsigned i = 0; i < run.count; ++i) run.bytes.push_back(random.byte());
                if (run.kind == FrameRunKind::fill || run.kind == FrameRunKind::packedLeft) run.bytes = {random.byte()};
                // Reaches up to three row widths back, which near the top of the picture can lie
                // before the first pixel.
                if (run.kind == FrameRunKind::backReference) run.distance = static_cast<std::uint16_t>(1 + random.below(3 * static_cast<unsigned>(width)));
                // A left-predicted run stores its first pixel as a byte and so needs one
                // difference fewer than its count; a row-predicted run needs one for each pixel.
                const unsigned codes = run.kind == FrameRunKind::packedLeft ? run.count - 1
                                       : run.kind == FrameRunKind::packedRow ? run.count : 0;
                for (unsigned i = 0; i < codes; ++i) {
                    // A quarter of the differences are zero, a quarter any byte, and half fall
                    // between −7 and +7: 249 to 263 cut to eight bits gives 249 to 255 and 0 to 7.
                    // This exercises the short codes as well as the escapes.
                    const unsigned shape = random.below(4);
                    const std::uint8_t delta = shape == 0 ? 0 : shape == 1 ? random.byte()
                                                   : static_cast<std::uint8_t>(random.below(15) + 249);
                    run.deltas.push_back({delta, random.below(10) == 0});
                }
                x += static_cast<int>(run.count);
                row.runs.push_back(std::move(run));
            }
        }
        // Fills the two header bits that decoding must ignore.
        row.lowBits = random.below(4);
        layout.rows.push_back(std::move(row));
    }
    if (random.below(2)) {
        std::vector<std::vector<authoring::DepthRun>> depth(static_cast<std::size_t>(height));
        std::size_t left = static_cast<std::size_t>(width * height);
        for (auto& runs : depth)
            while (left > 0 && random.below(4)) {
                const std::uint8_t count = static_cast<std::uint8_t>(std::min<std::size_t>(left, random.below(256)));
                runs.push_back({count, random.byte()});
                left -= count;
            }
        // One run can cover at most 255 pixels. If more are left, the depth stays short on purpose
        // of no rule here, and the record ends in the length mismatch failure.
        if (left > 0 && left <= 255) depth.back().push_back({static_cast<std::uint8_t>(left), 7});
        layout.depthRows = depth;
    }
    return layout;
}

TEST(FrameDecode, AgreesWithTheReferenceOnRandomAndDamagedSequences) {
    TestRandom random(2024);
    int decodedWhole = 0;
    for (int sequence = 0; sequence < 4000; ++sequence) {
        // Both buffers live for the whole sequence, so later frames read carried pixels. Later
        // widths are drawn from a smaller range, which often leaves old pixels beyond the current
        // frame.
        FrameBuffer fast;
        FrameBuffer reference;
        const int frames = 1 + static_cast<int>(random.below(4));
        for (int f = 0; f < frames; ++f) {
            const int width = 1 + static_cast<int>(random.below(f == 0 ? 60 : 30));
            const int height = 1 + static_cast<int>(random.below(8));
            Bytes record = authoring::writeFrameRecord(randomLayout(random, width, height));
            // About a third of the records are damaged by replacing a byte, cutting the tail or
            // inserting a byte. An inserted byte shifts everything after it, so later bytes are
            // read in the wrong role.
            if (random.below(3) == 0) {
                const unsigned damage = random.below(3);
                const std::size_t at = random.below(static_cast<unsigned>(record.size()));
                if (damage == 0) record[at] = random.byte();
                if (damage == 1) record.resize(at);
                if (damage == 2) record.insert(record.begin() + static_cast<std::ptrdiff_t>(at), random.byte());
            }
            const std::string fastResult = failureOf([&] { decodeFrame(fast, viewOf(record)); });
            const std::string referenceResult = referenceDecode(reference, record);
            ASSERT_EQ(fastResult, referenceResult) << "sequence " << sequence << " frame " << f;
            // After a failure the two buffers need not match, since the reference has already
            // taken the new size, so the sequence ends here.
            if (fastResult != "no error") break;
            ++decodedWhole;
            // Compares the whole planes, including their length and the pixels beyond the current
            // frame, because a later frame may read those.
            ASSERT_EQ(fast.pixels, reference.pixels) << "sequence " << sequence << " frame " << f;
            ASSERT_EQ(fast.hasDepth, reference.hasDepth);
            ASSERT_EQ(fast.depth, reference.depth);
        }
    }
    EXPECT_GT(decodedWhole, 500); // the comparison saw real pictures, not only failures
}

TEST(FrameBuffer, KeepsItsAllocationAcrossFramesOfOneSize) {
    FrameBuffer frame;
    // 0x38 is mode 14, a copy of the row above, so both rows hold 1, 2, 3.
    decodeFrame(frame, viewOf(with(frameHeader(2, 3), {0x04, 1, 2, 3, 0x38})));
    const std::uint8_t* pixels = frame.pixels.data();
    const std::uint8_t* depth = frame.depth.data();
    decodeFrame(frame, viewOf(with(frameHeader(1, 2), {0x28})));
    decodeFrame(frame, viewOf(with(frameHeader(2, 3), {0x28, 0x28})));
    EXPECT_EQ(frame.pixels.data(), pixels);
    EXPECT_EQ(frame.depth.data(), depth);
    // The small frame in between neither shrank the plane nor touched its pixels, so two unchanged
    // rows bring the first picture back in full.
    EXPECT_EQ(Bytes(frame.pixels.begin(), frame.pixels.end()), (Bytes{1, 2, 3, 1, 2, 3}));
}

} // namespace
} // namespace vorn
