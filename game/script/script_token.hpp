#pragma once
// Script tokens as stored in the game's data: a kind code, a 32-bit value and, for string
// literals and identifiers, the text. The names below are this engine's names for the
// token roles; the data holds only the codes.

#include <cstdint>
#include <string>

namespace vorn {

struct ScriptToken {
    std::uint16_t kind = 0;
    std::int32_t value = 0; // the stored value, also for text tokens (their text offset)
    std::string text;       // only for StringLiteral and Identifier
};

namespace token {
inline constexpr std::uint16_t End = 0; // terminates the stored list; never kept
inline constexpr std::uint16_t Ignored = 1;
inline constexpr std::uint16_t StringLiteral = 3;
inline constexpr std::uint16_t IntegerLiteral = 4;
inline constexpr std::uint16_t Identifier = 5;
inline constexpr std::uint16_t LineBreak = 6;
inline constexpr std::uint16_t Handler = 4001;
inline constexpr std::uint16_t Global = 4002;
inline constexpr std::uint16_t Local = 4003;
inline constexpr std::uint16_t EndHandler = 4004;
inline constexpr std::uint16_t Exit = 4005;
inline constexpr std::uint16_t If = 4006;
inline constexpr std::uint16_t EndIf = 4007;
inline constexpr std::uint16_t Else = 4008;
inline constexpr std::uint16_t Switch = 4009;
inline constexpr std::uint16_t EndSwitch = 4010;
inline constexpr std::uint16_t Case = 4011;
inline constexpr std::uint16_t For = 4012;
inline constexpr std::uint16_t To = 4013;
inline constexpr std::uint16_t Step = 4014;
inline constexpr std::uint16_t EndFor = 4015;
inline constexpr std::uint16_t While = 4016;
inline constexpr std::uint16_t EndWhile = 4017;
inline constexpr std::uint16_t OpenParen = 4018;
inline constexpr std::uint16_t CloseParen = 4019;
inline constexpr std::uint16_t Comma = 4020;
inline constexpr std::uint16_t True = 4021;
inline constexpr std::uint16_t False = 4022;
inline constexpr std::uint16_t Not = 4023;
inline constexpr std::uint16_t Return = 4024;
inline constexpr std::uint16_t Pass = 4025;
inline constexpr std::uint16_t Me = 4026;
inline constexpr std::uint16_t Target = 4027;
inline constexpr std::uint16_t DropLocal = 4028;
inline constexpr std::uint16_t DropGlobal = 4029;
inline constexpr std::uint16_t Plus = 8001;
inline constexpr std::uint16_t Minus = 8002;
inline constexpr std::uint16_t Times = 8003;
inline constexpr std::uint16_t Divide = 8004;
inline constexpr std::uint16_t And = 8005;
inline constexpr std::uint16_t Or = 8006;
inline constexpr std::uint16_t Concat = 8007;
inline constexpr std::uint16_t Equal = 8008;
inline constexpr std::uint16_t NotEqual = 8009;
inline constexpr std::uint16_t Greater = 8010;
inline constexpr std::uint16_t Less = 8011;
inline constexpr std::uint16_t GreaterEqual = 8012;
inline constexpr std::uint16_t LessEqual = 8013;
inline constexpr std::uint16_t FirstCommand = 12000;
inline constexpr std::uint16_t LastCommand = 23999;
inline constexpr std::uint16_t VisualEffectCommand = 12009;
inline constexpr std::uint16_t VariableCommand = 16030;
inline constexpr std::uint16_t FirstEffectKeyword = 24001;
inline constexpr std::uint16_t LastEffectKeyword = 24014;

inline constexpr bool isCommand(std::uint16_t kind) { return kind >= FirstCommand && kind <= LastCommand; }
inline constexpr bool isEffectKeyword(std::uint16_t kind) {
    return kind >= FirstEffectKeyword && kind <= LastEffectKeyword;
}
inline constexpr bool hasText(std::uint16_t kind) { return kind == StringLiteral || kind == Identifier; }
} // namespace token

} // namespace vorn
