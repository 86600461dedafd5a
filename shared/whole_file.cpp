#include "shared/whole_file.hpp"

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorn {

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::FILE* openForReading(const std::filesystem::path& path) {
#ifdef _WIN32
    // _wfopen shares the file with readers and writers alike and takes the wide path as is.
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// 64-bit positions: containers and movies may pass 2 GiB, where `long` stops on Windows.
bool seekToEnd(std::FILE* file) {
#ifdef _WIN32
    return _fseeki64(file, 0, SEEK_END) == 0;
#else
    return fseeko(file, 0, SEEK_END) == 0;
#endif
}

long long tellPosition(std::FILE* file) {
#ifdef _WIN32
    return _ftelli64(file);
#else
    return static_cast<long long>(ftello(file));
#endif
}

} // namespace

std::vector<std::uint8_t> readWholeFile(const std::filesystem::path& path, std::string_view failureMessage) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) throw std::runtime_error(std::string(failureMessage));
    std::unique_ptr<std::FILE, FileCloser> file(openForReading(path));
    if (!file) throw std::runtime_error(std::string(failureMessage));
    std::vector<std::uint8_t> bytes;
    if (seekToEnd(file.get())) {
        const long long end = tellPosition(file.get());
        if (end > 0) bytes.resize(static_cast<std::size_t>(end));
        std::rewind(file.get());
    }
    std::size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
    if (got != bytes.size() || std::ferror(file.get())) throw std::runtime_error(std::string(failureMessage));
    return bytes;
}

} // namespace vorn
