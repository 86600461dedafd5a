// The script assembler and disassembler: every token kind writable, raw escapes for
// malformed records, and text -> record -> text stable.

#include "game/script/script_program.hpp"
#include "game/script/script_token_decoder.hpp"
#include "game/script/script_vm.hpp"
#include "tests/script/script_test_support.hpp"
#include "tools/authoring/script_assembler.hpp"
#include "tools/authoring/script_disassembler.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

std::vector<ScriptToken> decoded(const std::vector<std::uint8_t>& record) {
    return decodeScriptTokens({record.data(), record.size()});
}

// Goes through both tools, so equality with the input needs the assembler and the disassembler to
// agree on the spelling, the spacing and the line breaks.
std::string roundTrip(const std::string& text) {
    const std::vector<std::uint8_t> record = authoring::assembleScript(text);
    return authoring::disassembleScript({record.data(), record.size()});
}

// The $"..." form carries names that a bare word could not: one with a space, a keyword, one that
// starts with a digit and an empty one. The case text holds a quote, a backslash, a zero byte and
// 0xff, which must come back as the same escapes. The for line reaches both ends of the signed
// 32-bit range, and the braces hold raw tokens given by kind and value.
TEST(ScriptTextFormTest, EveryTokenKindRoundTrips) {
    // Canonical text: what the disassembler prints is what it read.
    const std::string canonical =
        "ignored\n"
        "handler main ( a , b )\n"
        "  global g , h\n"
        "  local l\n"
        "  droplocal l\n"
        "  dropglobal h\n"
        "  if not true and false or a <> b\n"
        "    exit\n"
        "  else\n"
        "    pass\n"
        "  endif\n"
        "  switch a\n"
        "  case \"x\\\"y\\\\z\\x00\\xff\"\n"
        "    return me & target\n"
        "  endswitch\n"
        "  for i = -5 to 2147483647 step -2147483648\n"
        "    l = 1 + 2 - 3 * 4 / 5 = 6 > 7 < 8 >= 9 <= 10\n"
        "  endfor\n"
        "  while false\n"
        "  endwhile\n"
        "  @visualeffect ( effect1 , effect14 )\n"
        "  @12016 ( \"door\" , $\"odd name\" ( ) )\n"
        "  @sqrt ( $\"if\" , $\"9lives\" , $\"\" )\n"
        "  / / a comment , kept as tokens\n"
        "  {7:0} {4001:3} {12001:-1} {24001:5}\n"
        "\n"
        "endhandler \\\n";
    EXPECT_EQ(roundTrip(canonical), canonical);

    // The kinds and values the text stands for.
    const std::vector<ScriptToken> tokens = decoded(authoring::assembleScript(canonical));
    EXPECT_EQ(tokens.front().kind, token::Ignored);
    EXPECT_EQ(tokens.back().kind, token::EndHandler); // no line break after the continuation mark
    std::size_t commands = 0, effects = 0, operators = 0;
    for (const ScriptToken& t : tokens) {
        commands += token::isCommand(t.kind) ? 1 : 0;
        effects += token::isEffectKeyword(t.kind) ? 1 : 0;
        operators += (t.kind >= token::Plus && t.kind <= token::LessEqual) ? 1 : 0;
    }
    // @visualeffect, @12016 and @sqrt make three. The raw {12001:-1} is the fourth, because the
    // count goes by kind and not by how the token was written.
    EXPECT_EQ(commands, 4u);
    // effect1, effect14 and the raw {24001:5}.
    EXPECT_EQ(effects, 3u);
    EXPECT_EQ(operators, 17u);
}

TEST(ScriptTextFormTest, WordsMapToExactRecords) {
    const std::vector<std::uint8_t> record = authoring::assembleScript("x = -2 \"ab\"\n@tick()");
    // Each token takes 8 bytes, little-endian: a 16-bit kind, a 32-bit value and 16 bits of
    // padding. Texts follow the end record, each behind a one-byte count, and a text token's value
    // is the distance from its own start. Nine records take 72 bytes, so x, at token offset 0,
    // gets 72. Its text fills bytes 72 and 73, so "ab" starts at 74, and its token at offset 24
    // gets 74 - 24 = 50. The source has no newline after @tick(), hence no second line break
    // record.
    const std::vector<std::uint8_t> expected = {
        0x05, 0x00, 0x48, 0x00, 0x00, 0x00, 0x00, 0x00, // identifier, text 72 bytes on
        0x48, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // = (8008)
        0x04, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, // -2
        0x03, 0x00, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, // string, text 50 bytes on
        0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // line break
        0x14, 0x2F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // @tick (12052)
        0xB2, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // ( (4018)
        0xB3, 0x0F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // ) (4019)
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, // end
        0x01, 'x', 0x02, 'a', 'b',
    };
    EXPECT_EQ(record, expected);
}

TEST(ScriptTextFormTest, RawEscapesBuildMalformedRecords) {
    // Nonzero padding, and a record without its end.
    std::vector<std::uint8_t> record = authoring::assembleScript("{6:0:1}\n");
    // The third field of a raw token sets the padding, which the decoder requires to be zero.
    EXPECT_THROW(decoded(record), std::runtime_error);
    record = authoring::assembleScript(".unterminated\nhandler main\n");
    // Three tokens (handler, main and the line break) and main's text with its count byte. The
    // directive's own line adds no token. Without an end record the decoder goes on to offset 24,
    // where only 5 bytes are left of the 8 it needs.
    EXPECT_EQ(record.size(), 3u * 8 + 5);
    try {
        decoded(record);
        FAIL() << "a record without its end decoded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "byte range outside resource");
    }
    // A raw text token keeps its value and gets no text.
    record = authoring::assembleScript("{3:1000}");
    // The record is 16 bytes long, the token and the end, so a distance of 1000 points far outside
    // it. An ordinary string token could not show this, as the assembler works out its distance.
    try {
        decoded(record);
        FAIL() << "a text offset past the record decoded";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "script string offset");
    }
}

TEST(ScriptTextFormTest, CommentsBlankLinesAndContinuations) {
    // A line that holds only a comment gives nothing, not even a line break, while an empty line
    // does give one. So the first break ends the line of a, the second is the empty line, and the
    // continuation mark joins b and c with none between them.
    const std::vector<ScriptToken> tokens = decoded(authoring::assembleScript("# a note for the reader\n"
                                                                              "a # trailing note\n"
                                                                              "\n"
                                                                              "b \\\n"
                                                                              "c"));
    const std::vector<std::uint16_t> kinds = {token::Identifier, token::LineBreak, token::LineBreak,
                                              token::Identifier, token::Identifier};
    // Fatal on a mismatch, because the loop below indexes both lists by the same count.
    ASSERT_EQ(tokens.size(), kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(tokens[i].kind, kinds[i]) << i;
}

TEST(ScriptTextFormTest, AssemblerErrorsNameTheLine) {
    // Lines count from 1, and the first case fails on its second line to show that the count
    // moves. 2147483648 is refused only without a minus sign: the round trip above accepts
    // -2147483648.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"a\n\"open", "script text line 2: unterminated text"},
        {"@nosuchcommand()", "script text line 1: unknown command name @nosuchcommand"},
        {"@99()", "script text line 1: number out of range"},
        {"2147483648", "script text line 1: number out of range"},
        {"12ab", "script text line 1: malformed number"},
        {"a ? b", "script text line 1: unexpected character '?'"},
        {"{3}", "script text line 1: raw token needs {KIND:VALUE}"},
        {"\"\\q\"", "script text line 1: unknown escape in text"},
        {"a \\ b", "script text line 1: text after the continuation mark"},
        {".nosuch", "script text line 1: unknown directive .nosuch"},
    };
    for (const auto& c : cases) {
        try {
            authoring::assembleScript(c.text);
            ADD_FAILURE() << "assembled: " << c.text;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
    // A text's count is a single byte, so 255 is the longest that a record can hold.
    EXPECT_THROW(authoring::assembleScript("\"" + std::string(256, 'a') + "\""), std::runtime_error);
}

TEST(ScriptTextFormTest, AssembledProgramsRun) {
    const std::vector<std::uint8_t> record = authoring::assembleScript(
        "HANDLER Fib(n)\n"
        "  If n < 2\n"
        "    return n\n"
        "  endif\n"
        "  return fib(n - 1) + fib(n - 2)\n"
        "endhandler\n");
    const ScriptProgram program({record.data(), record.size()});
    ScriptVM vm;
    // The handler is declared as Fib with an upper-case HANDLER and called as fib from here and
    // from itself, so the result also depends on keywords and names ignoring case. The calls end
    // at n < 2, which returns n itself, and the fifteenth number counted from fib(0) = 0 is 610.
    EXPECT_EQ(scripttest::callOnScriptThread(vm, program, "fib", {makeInteger(15)}, "", "", true).value.number, 610);
}

} // namespace
} // namespace vorn
