#pragma once
// Reading a whole file into memory in one read.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn {

// The file's bytes. The file is opened read-only with no sharing denied; any failure to
// open or read it throws std::runtime_error(failureMessage).
std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path,
                                        const std::string& failureMessage);

} // namespace vorn
