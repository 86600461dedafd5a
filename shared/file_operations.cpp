#include "shared/file_operations.hpp"

#include <cstdio>
#include <memory>

namespace vorn {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::FILE* openForReading(const std::filesystem::path& path) {
#ifdef _WIN32
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

} // namespace

void FileOperations::createDirectories(const std::filesystem::path& folder, std::error_code& error) {
    std::filesystem::create_directories(folder, error);
}

bool FileOperations::exists(const std::filesystem::path& path, std::error_code& error) {
    return std::filesystem::exists(path, error);
}

std::optional<std::vector<std::uint8_t>> FileOperations::readFile(const std::filesystem::path& path) {
    std::error_code error;
    // A folder opens for reading on some systems; it is no settings file.
    if (std::filesystem::is_directory(path, error)) return std::nullopt;
    std::unique_ptr<std::FILE, FileCloser> file(openForReading(path));
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[16384];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
    if (std::ferror(file.get())) return std::nullopt;
    return bytes;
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

void FileOperations::remove(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

} // namespace vorn
