#include "tools/authoring/wav_writer.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// The 44-byte header of a 16-bit mono PCM file, written out by hand.
TEST(WavWriter, WritesAPlainPcmHeaderAndLittleEndianSamples) {
    const std::vector<std::uint8_t> wav = authoring::writeWav({1, -2}, 22050);
    const std::vector<std::uint8_t> expected = {
        'R', 'I', 'F', 'F', 40, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
        0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a', 4, 0, 0, 0, 1, 0, 0xFE, 0xFF};
    EXPECT_EQ(wav, expected);
}

} // namespace
} // namespace vorn
