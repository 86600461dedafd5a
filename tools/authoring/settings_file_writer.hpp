#pragma once
// Writes settings files line by line, in either encoding the game reads, so tests can make
// files the launcher never would (odd spacing, duplicate sections, foreign keys, junk).

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::authoring {

enum class SettingsEncoding { Utf16WithBom, Ansi1252 };

// The lines joined with CRLF (one after every line), in the chosen encoding. Lines are 8-bit
// text in code page 1252.
std::vector<std::uint8_t> writeSettingsLines(const std::vector<std::string>& lines,
                                             SettingsEncoding encoding);

} // namespace vorn::authoring
