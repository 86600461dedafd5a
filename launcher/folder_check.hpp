#pragma once
// The check Play makes before anything is saved: the chosen folder must be the original
// installation, recognised by its "MOVIES" and "DATA" folders.

#include <filesystem>

namespace vorn {

// Throws "Choose the original game installation folder containing MOVIES and DATA." when
// the folder or either subfolder is missing (a name the platform rejects counts as missing),
// and a FileSystemError naming "status" when the file system cannot answer.
void checkGameFolder(const std::filesystem::path& folder);

} // namespace vorn
