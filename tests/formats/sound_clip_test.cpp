/*
 * Decodes hand-made sound records and compares the samples, or the error text, with values worked
 * out by hand, then sends generated sound through the writer and back. Codec 1 stores 8-bit levels
 * with runs and packed deltas, codec 2 one byte per 16-bit sample. The header's length counts
 * samples for codec 1 but output bytes for codec 2, so the tests pass twice the sample count
 * there.
 */
#include "game/formats/sound_clip.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <stdexcept>

namespace vorn {
namespace {

using authoring::SoundHeader;
using authoring::writeSoundRecord;
using Bytes = std::vector<std::uint8_t>;
using Samples = std::vector<std::int16_t>;

SoundClip decode(const Bytes& record) { return decodeSound({record.data(), record.size()}); }

// Returns "decoded" when nothing is thrown, so a case that wrongly succeeds shows up as a
// mismatch. Exceptions not derived from std::runtime_error pass through and fail the test.
std::string decodeError(const Bytes& record) {
    try {
        decode(record);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "decoded";
}

// The data offset of 48 puts the data directly after the header.
Bytes record(std::uint16_t codec, std::uint32_t length, const Bytes& data, std::uint32_t rate = 11025) {
    return writeSoundRecord({0x00010000, codec, rate, length, 48}, data);
}

TEST(DecodeSound, HeaderChecksInOrder) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    Bytes valid = record(1, 1, {64});
    Bytes shortRecord(valid.begin(), valid.begin() + 47);
    // Four bytes are too few for a header, yet the version message is expected, so the version is
    // checked before the full header length.
    Bytes badVersionShort = {0, 0, 2, 0};
    auto with = [&](SoundHeader header, std::size_t dataBytes = 1) {
        return writeSoundRecord(header, Bytes(dataBytes, 64));
    };
    // The limits are probed from just outside, as with rates 3999 and 192001. In the last case a
    // length of 8 means four samples and so four data bytes, but only three are there.
    const Case cases[] = {
        {"three bytes", {0, 0, 1}, "byte range outside resource"},
        {"version", badVersionShort, "unsupported sound version"},
        {"47 bytes with a valid version", shortRecord, "byte range outside resource"},
        {"rate 3999", with({0x10000, 1, 3999, 1, 48}), "invalid audio header"},
        {"rate 192001", with({0x10000, 1, 192001, 1, 48}), "invalid audio header"},
        {"length 0", with({0x10000, 1, 8000, 0, 48}), "invalid audio header"},
        {"length 0x4000001", with({0x10000, 1, 8000, 0x4000001, 48}), "invalid audio header"},
        {"data offset 47", with({0x10000, 1, 8000, 1, 47}), "invalid audio header"},
        {"data offset at the end", with({0x10000, 1, 8000, 1, 48}, 0), "invalid audio header"},
        {"codec 3 after the header checks", with({0x10000, 3, 8000, 1, 48}), "unsupported sound codec"},
        {"bad header before bad codec", with({0x10000, 3, 1, 1, 48}), "invalid audio header"},
        {"codec 2 odd length", with({0x10000, 2, 8000, 3, 48}, 4), "odd 16-bit audio length"},
        {"codec 2 data too short", with({0x10000, 2, 8000, 8, 48}, 3), "byte range outside resource"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeError(c.bytes), c.message) << c.name;
}

TEST(DecodeSound, Delta16AbsoluteAndWrappingSteps) {
    // The top bit selects an absolute value in steps of 512, otherwise a change in steps of 32;
    // the low seven bits are signed. So 0xC0 is -64 absolute and 0x01 is +1 step.
    const SoundClip clip = decode(record(2, 8, {0xC0, 0x01, 0xBF, 0x3F}, 44100));
    EXPECT_EQ(clip.rate, 44100u);
    // -64 * 512; +32; 63 * 512 = 32256; 32256 + 63 * 32 = 34272 wraps to -31264.
    EXPECT_EQ(clip.samples, (Samples{-32768, -32736, 32256, -31264}));
}

TEST(DecodeSound, RunDelta8Levels) {
    struct Case {
        const char* name;
        std::uint32_t length;
        Bytes data;
        Samples expected;
    };
    // The first byte is a level, worth (level − 64) × 256. 0x80 announces one byte of two signed
    // 4-bit deltas, so 0x7F is +7, then -1: levels 71 and 70. 0xFF repeats the last level 64
    // times.
    const Case cases[] = {
        {"one sample, whatever follows", 1, {0, 0xFF, 0x80}, {-16384}},
        {"levels 64 and 127", 2, {64, 127}, {0, 16128}},
        {"delta run of one byte", 3, {64, 0x80, 0x7F}, {0, 7 * 256, 6 * 256}},
        {"repeat run of 64", 65, {64, 0xFF}, Samples(65, 0)},
        {"run cut at the length", 3, {70, 0xFF, 1}, Samples(3, 6 * 256)},
        // 0 - 8 is level 248, i.e. -72 * 256; 248 - 8 is 240, i.e. -80 * 256.
        {"levels wrap modulo 256", 3, {0, 0x80, 0x88}, {-16384, -72 * 256, -80 * 256}},
    };
    for (const Case& c : cases) {
        const SoundClip clip = decode(record(1, c.length, c.data));
        EXPECT_EQ(clip.samples, c.expected) << c.name;
    }
    // Level 0 minus 8 is level 248: (248 - 64) = 184 is -72 as a signed byte.
    EXPECT_EQ(decode(record(1, 2, {0, 0x80, 0x80})).samples, (Samples{-16384, -72 * 256}));
}

TEST(DecodeSound, DeltaRunIsReadWholeEvenWhenTheClipIsFull) {
    // 0x81 announces two delta bytes. The clip needs just one more sample, but both bytes must be
    // present; the surplus deltas are dropped.
    EXPECT_EQ(decodeError(record(1, 2, {64, 0x81, 0x11})), "byte range outside resource");
    EXPECT_EQ(decodeError(record(1, 3, {64})), "byte range outside resource");
    EXPECT_EQ(decode(record(1, 2, {64, 0x81, 0x11, 0x11})).samples.size(), 2u);
}

TEST(SoundWriter, BothCodecsRoundTrip) {
    // A fixed seed gives the same noise on each run.
    std::mt19937 random(7);
    Samples samples;
    for (int i = 0; i < 4000; ++i) {
        const double tone = 9000 * std::sin(i * 0.05) + 3000 * std::sin(i * 0.31);
        samples.push_back(static_cast<std::int16_t>(i % 700 < 100 ? 0 : tone + static_cast<int>(random() % 600) - 300));
    }
    samples.push_back(32767);
    samples.push_back(-32768);

    const SoundClip eight = decode(authoring::writeSound(samples, 22050, 1));
    EXPECT_EQ(eight.rate, 22050u);
    // Codec 1 keeps only levels, so the result is compared with the quantized input.
    EXPECT_EQ(eight.samples, authoring::quantizeToLevels(samples));

    Samples predicted;
    // The encoder reports the samples it expects a decoder to produce. These must match exactly,
    // while their distance from the input only has to stay small on average.
    const Bytes data = authoring::encodeDelta16(samples, &predicted);
    EXPECT_EQ(decode(record(2, static_cast<std::uint32_t>(2 * samples.size()), data)).samples, predicted);
    double error = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) error += std::abs(samples[i] - predicted[i]);
    EXPECT_LT(error / static_cast<double>(samples.size()), 400.0);

    // The run coder must actually use runs on silence and deltas on smooth sound.
    const Bytes silence = authoring::encodeRunDelta8(Samples(640, 0));
    // One byte for the first level, then 639 samples in repeats of up to 64 take ten more: 11 in
    // all.
    EXPECT_LE(silence.size(), 11u);
    EXPECT_LT(authoring::encodeRunDelta8(samples).size(), samples.size());
}

} // namespace
} // namespace vorn
