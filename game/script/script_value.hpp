#pragma once
// The script language's value: an Integer, a String of at most 255 bytes or a Boolean,
// with the helpers every layer uses to make, check and compare values.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace vorn {

struct ScriptValue {
    enum Kind : std::int32_t { Integer = 0, String = 1, Boolean = 2 };

    std::int32_t kind = Integer;
    std::int32_t number = 0; // the Integer; 1 or 0 for a Boolean; 0 for a String
    std::string text;        // the bytes of a String; empty otherwise

    bool isInteger() const { return kind == Integer; }
    bool isString() const { return kind == String; }
    bool isBoolean() const { return kind == Boolean; }
};

// Longest text a String may hold; one byte more is "string exceeds 255 bytes" (code 26).
inline constexpr std::size_t maxScriptStringBytes = 255;

ScriptValue makeString(std::string bytes);
inline ScriptValue makeString(std::string_view bytes) { return makeString(std::string(bytes)); }
inline ScriptValue makeString(const char* bytes) { return makeString(std::string(bytes)); }

inline ScriptValue makeInteger(std::int32_t number) {
    ScriptValue value;
    value.number = number;
    return value;
}

inline ScriptValue makeBoolean(bool flag) {
    ScriptValue value;
    value.kind = ScriptValue::Boolean;
    value.number = flag ? 1 : 0;
    return value;
}

// The number of an Integer; any other kind (a Boolean too) is code 14 "integer required".
std::int32_t requireInteger(const ScriptValue& value);

// The language's equality: kinds must match; Strings compare with A-Z folded to a-z.
bool sameValue(const ScriptValue& a, const ScriptValue& b);

// Folds the ASCII capitals A-Z to a-z and leaves every other byte alone.
std::string foldName(std::string_view bytes);
inline char foldByte(char byte) {
    return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte + ('a' - 'A')) : byte;
}

// Signed decimal text of a 32-bit integer.
std::string decimalText(std::int32_t number);

} // namespace vorn
