#pragma once
// Reading a whole file into memory in one read.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace vorn {

// The file's bytes. The file is opened read-only with no sharing denied; any failure to
// open or read it throws std::runtime_error(failureMessage). The message is a view, made
// into a text only on failure: a game opens hundreds of files and each names its own.
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, std::string_view failureMessage);

} // namespace vorn
