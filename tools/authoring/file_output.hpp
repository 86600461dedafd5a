#pragma once
// Writing authored bytes to a file.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vorn::authoring {

// Replaces the file with the bytes; std::runtime_error("cannot write " + path) on failure.
void writeBytesToFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

} // namespace vorn::authoring
