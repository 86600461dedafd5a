/*
 * Passes names and paths to the system as UTF-8 and turns environment values back into UTF-16.
 */
#include "shared/environment.hpp"

#include "shared/code_page_1252.hpp"

#include <cstdlib>

namespace vorn {

std::optional<std::u16string> readEnvironmentVariable(const std::u16string& name) {
    const char* value = std::getenv(utf8FromUtf16(name).c_str());
    if (!value) return std::nullopt;
    return utf16FromUtf8(value);
}

std::filesystem::path pathFromNative(const std::u16string& text) {
    const std::string utf8 = utf8FromUtf16(text);
    // The u8string tells path that the bytes are UTF-8.
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

} // namespace vorn
