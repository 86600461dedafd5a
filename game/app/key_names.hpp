#pragma once
// The names the scripts know keys by, from Windows virtual-key codes.

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

inline constexpr std::int32_t escapeKey = 27;
inline constexpr std::int32_t helpKey = 112; // F1

// "return", "leftarrow", a digit, a capital letter, ...; none for a key the scripts never
// see. Escape and F1 have names but reach the scripts as menu actions instead.
std::optional<std::string> keyName(std::int32_t code);

} // namespace vorn
