#pragma once
// The index of the original game folder: every regular file by its lower-case leaf name.
//
// Scripts name game files by leaf name only; the folder layout of the installation does not
// matter, except that a copy inside a folder named "alt31" (any case) replaces the first
// copy found elsewhere. Between two copies outside "alt31" the first one listed wins.

#include <filesystem>
#include <map>
#include <string>

namespace vorn {

using ResourceIndex = std::map<std::string, std::filesystem::path>;

// Walks the folder recursively without following symbolic links. Keys are leaf names in the
// system's ANSI code page, lowered byte by byte. A folder that cannot be opened, a failed
// step of the walk or an unreadable entry status throws a FileSystemError naming the
// operation ("recursive_directory_iterator", "recursive_directory_iterator::increment",
// "status").
ResourceIndex buildResourceIndex(const std::filesystem::path& gameFolder);

// Folds the name to lower case, keeps what follows the last ':', and looks it up.
// "resource must be a leaf filename" when a '/' or '\' remains;
// "missing game resource: " + the folded name when the index lacks it.
const std::filesystem::path& findResource(const ResourceIndex& index, const std::string& name);

} // namespace vorn
