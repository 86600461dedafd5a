#pragma once
// Replacing a file's contents so that a failure or a power cut at any moment leaves either the
// old file or the new one, never an empty or partial file.

#include "shared/file_operations.hpp"

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vorn {

enum class ReplacementStep { None, CreateTemporary, Write, Flush, Replace };

// Writes `bytes` to a new temporary file beside `target` (same folder, so the final move
// stays on one volume), flushes it to the disk and moves it over `target` in one step.
// Returns the step that failed, or None. After a failure `target` is exactly as it was (or
// still missing) and the temporary file is gone.
ReplacementStep replaceFileContents(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes,
                                    FileOperations& files);

} // namespace vorn
