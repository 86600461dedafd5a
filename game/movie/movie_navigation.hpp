#pragma once
// Names of chained and called movies. A movie names the next one by file name only; it is
// looked for beside the movie that names it, so a name may not lead anywhere else.

#include <filesystem>
#include <string>

namespace vorn {

// A plain file name (no drive, no root, no folder part) ending in ".mov" in any case.
bool isPlainMovieFileName(const std::string& name);

// The 8-bit name (code page 1252, as the movie stores it) as a path.
std::filesystem::path moviePathFromName(const std::string& name);

} // namespace vorn
