#include "shared/environment.hpp"

#include "shared/code_page_1252.hpp"

#include <cstdlib>

namespace vorn {

namespace {

// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string utf16FromUtf8(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size()) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

} // namespace

std::optional<std::u16string> readEnvironmentVariable(const std::u16string& name) {
    const char* value = std::getenv(utf8FromUtf16(name).c_str());
    if (!value) return std::nullopt;
    return utf16FromUtf8(value);
}

std::filesystem::path pathFromNative(const std::u16string& text) {
    const std::string utf8 = utf8FromUtf16(text);
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace vorn
