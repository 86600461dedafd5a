#pragma once
// The platform's file calls that the C++ library does not offer: a file made only when it is
// new, its bytes flushed through to the disk, and a move that replaces another file in one
// step (MoveFileExW with replace and write-through on Windows, rename elsewhere).

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vorn {

class NativeFile {
public:
    NativeFile() = default;
    NativeFile(NativeFile&& other) noexcept : handle_(other.handle_) { other.handle_ = closed; }
    NativeFile& operator=(NativeFile&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.handle_;
            other.handle_ = closed;
        }
        return *this;
    }
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;
    ~NativeFile() { close(); }

    // Opens a new file for writing; not open when the file exists already or cannot be made.
    static NativeFile createNew(const std::filesystem::path& path);

    bool isOpen() const { return handle_ != closed; }
    bool write(const std::uint8_t* data, std::size_t size); // all of it, or false
    bool flushToDisk();
    bool close(); // false when closing reported an error; closed afterwards either way

private:
    static constexpr std::intptr_t closed = -1;
    std::intptr_t handle_ = closed;
};

// Moves `source` over `target`, which may exist; readers see the old file or the new one,
// never a mix. False when the move failed (both files are then as they were).
bool replaceFile(const std::filesystem::path& source, const std::filesystem::path& target);

} // namespace vorn
