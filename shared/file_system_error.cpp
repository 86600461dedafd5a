/*
 * Composes the whole message in the constructor, so that what() only returns text that is already
 * stored, for example "filesystem error: exists: REASON [PATH]".
 */
#include "shared/file_system_error.hpp"

#include "shared/path_text.hpp"

namespace vorn {

FileSystemError::FileSystemError(const std::string& operation, const std::filesystem::path& path,
                                 std::error_code error)
    : std::filesystem::filesystem_error(operation, error), path_(path),
      message_("filesystem error: " + operation + ": " + error.message() + " [" + pathToMessageText(path) + "]") {}

} // namespace vorn
