#pragma once
// The file-system steps of the settings writer, each one virtual call, so that a test can make
// any single step fail and check what the writer leaves behind. This class does the real work.

#include "shared/native_file.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

namespace vorn {

class FileOperations {
public:
    virtual ~FileOperations() = default;

    virtual void createDirectories(const std::filesystem::path& folder, std::error_code& error);
    virtual bool exists(const std::filesystem::path& path, std::error_code& error);
    // The whole file, or nothing when it cannot be opened or read (a folder, a locked file).
    virtual std::optional<std::vector<std::uint8_t>> readFile(const std::filesystem::path& path);

    // The steps of replacing a file; one temporary file is open at a time.
    virtual bool createTemporary(const std::filesystem::path& path); // fails if the file exists
    virtual bool writeTemporary(const std::vector<std::uint8_t>& bytes);
    virtual bool flushTemporary();  // the bytes reach the disk
    virtual bool closeTemporary();  // closed afterwards even when this reports a failure
    virtual bool replace(const std::filesystem::path& temporary, const std::filesystem::path& target);
    virtual void remove(const std::filesystem::path& path); // quietly; a missing file is fine

private:
    NativeFile temporary_;
};

} // namespace vorn
