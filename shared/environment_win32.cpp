/*
 * Reads environment variables and builds paths with Windows' own wide text, so no encoding is
 * converted.
 */
#include "shared/environment.hpp"

#include <windows.h>

namespace vorn {

std::optional<std::u16string> readEnvironmentVariable(const std::u16string& name) {
    const auto* wideName = reinterpret_cast<const wchar_t*>(name.c_str());
    // Cleared so that a leftover error cannot be mistaken for a missing variable when the call
    // returns 0.
    SetLastError(ERROR_SUCCESS);
    const DWORD needed = GetEnvironmentVariableW(wideName, nullptr, 0);
    if (needed == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::u16string();
    }
    // `needed` includes the terminator, the second length does not: "abc" gives 4, then 3.
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(wideName, value.data(), needed);
    value.resize(length < needed ? length : 0);
    return std::u16string(value.begin(), value.end());
}

std::filesystem::path pathFromNative(const std::u16string& text) {
    return std::filesystem::path(std::wstring(text.begin(), text.end()));
}

} // namespace vorn
