/*
 * Converts Windows paths, which are natively UTF-16, to UTF-16 strings and to the system's ANSI
 * code page.
 */
#include "shared/path_text.hpp"

#include <windows.h>

#include <climits>
#include <stdexcept>

namespace vorn {

std::u16string pathToUtf16(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    // wchar_t has 16 bits on Windows, so the units are copied one for one.
    return std::u16string(wide.begin(), wide.end());
}

// The conversion the ANSI file functions apply, so names match what the original game saw.
std::string pathToSystemText(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    // WideCharToMultiByte treats a length of zero as an error.
    if (wide.empty()) return {};
    if (wide.size() > static_cast<std::size_t>(INT_MAX / 4)) throw std::length_error("path too long");
    const int wideLength = static_cast<int>(wide.size());
    // The first call only measures; the length is passed explicitly, so no terminating zero is
    // counted.
    const int length = WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return std::string(wide.size(), '?');
    std::string text(static_cast<std::size_t>(length), '\0');
    const int written =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, text.data(), length, nullptr, nullptr);
    text.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return text;
}

} // namespace vorn
