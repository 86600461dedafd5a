/*
 * Checks the rules for script values that other code builds on: what a fresh value holds, how long
 * a string may be, when two values are equal and which error code a refusal carries. The later
 * tests cover how outcomes travel, as a result for a handler that does not exist, a cancellation
 * or an error rethrown with a prefix. The tests share no state and call the functions directly,
 * without a running script.
 */
#include "game/script/script_call.hpp"
#include "game/script/script_error.hpp"
#include "game/script/script_value.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(ScriptValueTest, DefaultIsIntegerZero) {
    const ScriptValue value;
    EXPECT_EQ(value.kind, ScriptValue::Integer);
    EXPECT_EQ(value.number, 0);
    EXPECT_TRUE(value.text.empty());
}

// The limit is inclusive: 255 bytes pass and 256 throw, with nothing cut off silently.
TEST(ScriptValueTest, StringsHoldAtMost255Bytes) {
    EXPECT_EQ(makeString(std::string(255, 'x')).text.size(), 255u);
    try {
        makeString(std::string(256, 'x'));
        FAIL() << "a 256-byte string was accepted";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.code(), 26);
        EXPECT_STREQ(error.what(), "string exceeds 255 bytes");
    }
}

TEST(ScriptValueTest, SameValueFoldsOnlyAsciiLettersAndNeverMixesKinds) {
    struct Case {
        ScriptValue a, b;
        bool equal;
    };
    // 0xc4 and 0xe4 are the two cases of one letter in code page 1252, yet they stay different
    // because only A to Z fold. A true boolean and the integer 1 differ by kind, before their
    // contents matter.
    const Case cases[] = {
        {makeString("ABC"), makeString("abc"), true},
        {makeString("a[c"), makeString("A{C"), false}, // '[' and '{' differ by 0x20 but are not letters
        {makeString("\xc4"), makeString("\xe4"), false},
        {makeString("ab"), makeString("abc"), false},
        {makeString("1"), makeInteger(1), false},
        {makeBoolean(true), makeBoolean(true), true},
        {makeBoolean(true), makeInteger(1), false},
        {makeInteger(-5), makeInteger(-5), true},
        {makeString(""), makeString(""), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sameValue(c.a, c.b), c.equal) << c.a.text << " / " << c.b.text;
        // Equality must not depend on the order of the operands.
        EXPECT_EQ(sameValue(c.b, c.a), c.equal);
    }
}

TEST(ScriptValueTest, RequireIntegerRejectsBooleansAndStrings) {
    EXPECT_EQ(requireInteger(makeInteger(-7)), -7);
    // Neither is converted: true does not become 1, and the text "1" is not parsed.
    for (const ScriptValue& value : {makeBoolean(true), makeString("1")}) {
        try {
            requireInteger(value);
            FAIL() << "kind " << value.kind << " passed as an integer";
        } catch (const ScriptError& error) {
            EXPECT_EQ(error.code(), 14);
            EXPECT_STREQ(error.what(), "integer required");
        }
    }
}

TEST(ScriptValueTest, FoldNameAndDecimalText) {
    // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, so they catch a range check that is
    // off by one.
    EXPECT_EQ(foldName("MixED_Name\xC4@Z["), "mixed_name\xC4@z[");
    // Written as a subtraction because 2147483648 does not fit an int. The lowest value has no
    // positive counterpart, so its digits cannot be had by plain negation.
    EXPECT_EQ(decimalText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(decimalText(0), "0");
    EXPECT_EQ(decimalText(42), "42");
}

TEST(ScriptValueTest, MissingHandlerResultPassesWithoutHandling) {
    const ScriptResult result = missingHandlerResult();
    EXPECT_FALSE(result.handled);
    EXPECT_TRUE(result.passed);
    EXPECT_FALSE(result.returnedValue);
    EXPECT_EQ(result.value.kind, ScriptValue::Integer);
    EXPECT_EQ(result.value.number, 0);
}

TEST(ScriptValueTest, CancelledPassesThroughStandardHandlers) {
    bool stoppedByStandardHandler = false;
    bool reachedOuter = false;
    try {
        try {
            // Cancelled does not derive from std::exception, so the inner handler lets it go by
            // and only the outer one, which names the type, stops it.
            throw Cancelled{};
        } catch (const std::exception&) {
            stoppedByStandardHandler = true;
        }
    } catch (const Cancelled&) {
        reachedOuter = true;
    }
    EXPECT_FALSE(stoppedByStandardHandler);
    EXPECT_TRUE(reachedOuter);
}

TEST(ScriptValueTest, PrefixKeepsTheCode) {
    try {
        rethrowWithPrefix(ScriptError(28, "inner"), "host opcode 12001: ");
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.code(), 28);
        EXPECT_STREQ(error.what(), "host opcode 12001: inner");
    }
}

} // namespace
} // namespace vorn
