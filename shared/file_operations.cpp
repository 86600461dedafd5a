/*
 * Carries out single file steps and reports failure through a bool, an empty optional or an error
 * code. The temporary-file methods share `temporary_`, so createTemporary comes first, then
 * writing, flushing and closing, before replace puts the file in the target's place.
 */
#include "shared/file_operations.hpp"

#include "shared/whole_file.hpp"

#include <stdexcept>

namespace vorn {

void FileOperations::createDirectories(const std::filesystem::path& folder, std::error_code& error) {
    std::filesystem::create_directories(folder, error);
}

bool FileOperations::exists(const std::filesystem::path& path, std::error_code& error) {
    return std::filesystem::exists(path, error);
}

// A missing or unreadable file gives no value, while an empty optional is not the result for a
// file that was read but holds no bytes.
std::optional<std::vector<std::uint8_t>> FileOperations::readFile(const std::filesystem::path& path) {
    std::error_code error;
    // A folder opens for reading on some systems; it is no settings file.
    if (std::filesystem::is_directory(path, error)) return std::nullopt;
    try {
        return readWholeFile(path, "cannot read");
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

bool FileOperations::createTemporary(const std::filesystem::path& path) {
    temporary_ = NativeFile::createNew(path);
    return temporary_.isOpen();
}

bool FileOperations::writeTemporary(const std::vector<std::uint8_t>& bytes) {
    return temporary_.write(bytes.data(), bytes.size());
}

bool FileOperations::flushTemporary() { return temporary_.flushToDisk(); }

bool FileOperations::closeTemporary() { return temporary_.close(); }

bool FileOperations::replace(const std::filesystem::path& temporary, const std::filesystem::path& target) {
    return replaceFile(temporary, target);
}

// Failure is ignored, and a file that does not exist is no error.
void FileOperations::remove(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace vorn
