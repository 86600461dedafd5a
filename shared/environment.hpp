#pragma once
// The process environment and native text, the two things the settings need of the platform.

#include <filesystem>
#include <optional>
#include <string>

namespace vorn {

// The variable's value as UTF-16, or nothing when it is not set. On Windows the value is
// read whole, however long; elsewhere the bytes are taken as UTF-8.
std::optional<std::u16string> readEnvironmentVariable(const std::u16string& name);

// A path from UTF-16 text (wide on Windows, UTF-8 elsewhere).
std::filesystem::path pathFromNative(const std::u16string& text);

} // namespace vorn
