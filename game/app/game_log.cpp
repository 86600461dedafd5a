/*
 * Creates the log file in the constructor, then appends raw bytes to it through a buffered C
 * stream.
 */
#include "game/app/game_log.hpp"

#include "shared/file_system_error.hpp"

#include <stdexcept>
#include <system_error>

namespace vorn {

GameLog::GameLog(const std::filesystem::path& path) {
    // A bare file name has no parent, and an empty path must not reach create_directories.
    if (path.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(path.parent_path(), error);
        if (error) throw FileSystemError("create_directories", path.parent_path(), error);
    }
#ifdef _WIN32
    // Binary mode keeps "\n" as a single byte on Windows.
    file_.reset(_wfopen(path.c_str(), L"wb"));
#else
    file_.reset(std::fopen(path.c_str(), "wb"));
#endif
    if (!file_) throw std::runtime_error("cannot create game report");
}

void GameLog::write(std::string_view text) {
    // The length is passed explicitly, so the view needs no terminating zero.
    std::fwrite(text.data(), 1, text.size(), file_.get());
}

void GameLog::flush() { std::fflush(file_.get()); }

} // namespace vorn
