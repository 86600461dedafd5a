#include "shared/native_file.hpp"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace vorn {

namespace {

int descriptorOf(std::intptr_t handle) { return static_cast<int>(handle); }

// The folder's entry for the renamed file is only durable once the folder itself is synced;
// a folder that cannot be opened or synced still holds a complete file, so this is best effort.
void syncFolder(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return;
    ::fsync(descriptor);
    ::close(descriptor);
}

} // namespace

NativeFile NativeFile::createNew(const std::filesystem::path& path) {
    NativeFile file;
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor >= 0) file.handle_ = descriptor;
    return file;
}

bool NativeFile::write(const std::uint8_t* data, std::size_t size) {
    if (!isOpen()) return false;
    while (size > 0) {
        const ssize_t written = ::write(descriptorOf(handle_), data, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool NativeFile::flushToDisk() { return isOpen() && ::fsync(descriptorOf(handle_)) == 0; }

bool NativeFile::close() {
    if (!isOpen()) return true;
    const int result = ::close(descriptorOf(handle_));
    handle_ = closed;
    return result == 0;
}

bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    if (std::rename(source.c_str(), target.c_str()) != 0) return false;
    syncFolder(target);
    return true;
}

} // namespace vorn
