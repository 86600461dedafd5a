/*
 * Implements NativeFile and replaceFile with Win32 calls. A file is created, written, flushed and
 * closed through one handle, and only then can it be moved: it is opened without sharing, so
 * Windows refuses the move while the handle is open.
 */
#include "shared/native_file.hpp"

#include <windows.h>

namespace vorn {

namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

constexpr std::size_t largestWrite = 1u << 30; // WriteFile takes a 32-bit count

} // namespace

NativeFile NativeFile::createNew(const std::filesystem::path& path) {
    NativeFile file;
    // No sharing: nobody reads the half-written file before it replaces the old one.
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) file.handle_ = reinterpret_cast<std::intptr_t>(handle);
    return file;
}

bool NativeFile::write(const std::uint8_t* data, std::size_t size) {
    if (!isOpen()) return false;
    while (size > 0) {
        // A 3 GiB buffer takes at least three calls. A call that succeeds but writes nothing
        // counts as failure, otherwise the loop could run forever.
        const DWORD chunk = static_cast<DWORD>(size < largestWrite ? size : largestWrite);
        DWORD written = 0;
        if (!WriteFile(handleOf(handle_), data, chunk, &written, nullptr) || written == 0) return false;
        data += written;
        size -= written;
    }
    return true;
}

bool NativeFile::flushToDisk() { return isOpen() && FlushFileBuffers(handleOf(handle_)) != 0; }

bool NativeFile::close() {
    if (!isOpen()) return true;
    const BOOL result = CloseHandle(handleOf(handle_));
    // Cleared even after a failure, so the destructor cannot close a handle value that Windows may
    // have reused.
    handle_ = closed;
    return result != 0;
}

bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target) {
    return MoveFileExW(source.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace vorn
