#pragma once
// The words of the script text form: how each token kind is spelled.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn::authoring {

// The word of a keyword, operator or punctuation token ("handler", "<>", "("), of the
// ignored token ("ignored") and of the visual-effect keywords ("effect1" to "effect14");
// empty for every other kind.
std::string_view tokenWord(std::uint16_t kind);
// The kind a word stands for, matched without regard to case.
std::optional<std::uint16_t> wordToken(std::string_view word);

// The readable name of a command opcode (written "@name"); empty when it has none.
std::string_view commandName(std::uint16_t opcode);
std::optional<std::uint16_t> commandOpcode(std::string_view name);

} // namespace vorn::authoring
