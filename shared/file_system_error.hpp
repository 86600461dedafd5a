#pragma once
// A file-system failure whose message names the operation the way this program names it
// ("create_directories", "exists", ...) and shows the path as message text (code page 1252),
// whatever wording and path encoding the C++ library would choose:
//   "filesystem error: OPERATION: REASON [PATH]"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vorn {

class FileSystemError : public std::filesystem::filesystem_error {
public:
    FileSystemError(const std::string& operation, const std::filesystem::path& path, std::error_code error);

    const char* what() const noexcept override { return message_.what(); }
    const std::filesystem::path& path() const noexcept { return path_; }

private:
    // The library's own message would carry the path as UTF-8; path1() is therefore left
    // empty and the path kept here.
    std::filesystem::path path_;
    std::runtime_error message_;
};

} // namespace vorn
