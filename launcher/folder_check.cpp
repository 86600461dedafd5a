/*
 * Decides whether a chosen folder can be the original installation by asking the file system about
 * it and then its two subfolders, stopping at the first that is no folder. A plain "no" becomes
 * the message for the player, while a question that could not be answered leaves as a different
 * error.
 */
#include "launcher/folder_check.hpp"

#include "shared/file_system_error.hpp"

#include <stdexcept>

namespace vorn {

namespace {

// Answers that mean "there is no such folder" rather than "the question failed".
bool meansMissing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::invalid_argument || error == std::errc::filename_too_long ||
           error == std::errc::illegal_byte_sequence;
}

bool isFolder(const std::filesystem::path& path) {
    if (path.empty()) return false;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    // A missing path does not throw: it falls through with the error still set and gives false.
    if (error && !meansMissing(error)) throw FileSystemError("status", path, error);
    return !error && status.type() == std::filesystem::file_type::directory;
}

} // namespace

void checkGameFolder(const std::filesystem::path& folder) {
    if (!isFolder(folder) || !isFolder(folder / "MOVIES") || !isFolder(folder / "DATA"))
        throw std::runtime_error("Choose the original game installation folder containing MOVIES and DATA.");
}

} // namespace vorn
