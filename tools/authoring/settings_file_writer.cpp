/*
 * Joins text lines with CRLF and returns the bytes either as given or widened to UTF-16 behind a
 * byte order mark.
 */
#include "tools/authoring/settings_file_writer.hpp"

#include "shared/code_page_1252.hpp"

namespace vorn::authoring {

std::vector<std::uint8_t> writeSettingsLines(const std::vector<std::string>& lines,
                                             SettingsEncoding encoding) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    if (encoding == SettingsEncoding::Ansi1252) return {text.begin(), text.end()};
    // FF FE announces little-endian order, so the loop stores each low byte first.
    std::vector<std::uint8_t> bytes = {0xFF, 0xFE};
    for (char16_t c : widen1252(text)) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

} // namespace vorn::authoring
