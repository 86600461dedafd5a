// Hand-written byte vectors, so the decoder is checked against exact bytes and not only
// against the authoring library's writer.

#include "game/script/script_token_decoder.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::vector<ScriptToken> decode(const Bytes& bytes) { return decodeScriptTokens({bytes.data(), bytes.size()}); }

std::string decodeFailure(const Bytes& bytes) {
    try {
        decode(bytes);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "no failure";
}

TEST(ScriptTokenDecoderTest, ReadsKindsValuesAndTexts) {
    const Bytes bytes = {
        0x04, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, // integer literal -2
        0x05, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, // identifier, text 24 bytes on
        0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // line break
        0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x09, 0x00, // end: value and padding not read
        0x02, 'H', 'i', 0xAA,                           // the identifier's text, then junk
    };
    const std::vector<ScriptToken> tokens = decode(bytes);
    ASSERT_EQ(tokens.size(), 3u);
    EXPECT_EQ(tokens[0].kind, 4);
    EXPECT_EQ(tokens[0].value, -2);
    EXPECT_EQ(tokens[1].kind, 5);
    EXPECT_EQ(tokens[1].value, 24);
    EXPECT_EQ(tokens[1].text, "Hi");
    EXPECT_EQ(tokens[2].kind, 6);
}

TEST(ScriptTokenDecoderTest, NamedFailures) {
    const struct {
        const char* what;
        Bytes bytes;
        const char* message;
    } cases[] = {
        {"empty record", {}, "byte range outside resource"},
        {"no end record", {0x06, 0, 0, 0, 0, 0, 0, 0}, "byte range outside resource"},
        {"short end record", {0x06, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "byte range outside resource"},
        {"nonzero padding", {0x06, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "nonzero script padding"},
        // 16 bytes remain from the token; a distance of 17 is past them.
        {"text offset past the record", {0x03, 0, 17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "script string offset"},
        // A distance equal to the bytes remaining passes the check and fails in the read.
        {"text offset at the end", {0x03, 0, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "byte range outside resource"},
        {"negative text offset", {0x05, 0, 0xF8, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "script string offset"},
        {"text count past the record", {0x03, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x05},
         "byte range outside resource"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeFailure(c.bytes), c.message) << c.what;
}

TEST(ScriptTokenDecoderTest, EmptyTextAsTheLastByte) {
    const Bytes bytes = {0x03, 0, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00};
    const std::vector<ScriptToken> tokens = decode(bytes);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].text, "");
}

} // namespace
} // namespace vorn
