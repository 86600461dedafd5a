#pragma once
// The two files a verification run leaves beside the settings file: "launcher-error.log"
// with the text of the error that ended it, and "launcher-preview.bmp", the capture of the
// window taken before Play.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace vorn {

inline constexpr const char* launcherErrorLogName = "launcher-error.log";
inline constexpr const char* launcherPreviewName = "launcher-preview.bmp";

// Creates `folder` and its missing ancestors (a FileSystemError naming "create_directories")
// and writes `bytes` as the file `name` in it, replacing an earlier one; "cannot write "
// and the name when the file cannot be written.
void writeLauncherFile(const std::filesystem::path& folder, const char* name, const std::vector<std::uint8_t>& bytes);

// The error's text alone, 8-bit, without a line end.
void writeLauncherErrorLog(const std::filesystem::path& folder, const std::string& message);

// A top-down 32-bit BMP file of `width` x `height` pixels (4 bytes each, blue, green, red and
// a fourth byte, top row first); `pixels` holds exactly width x height x 4 bytes.
std::vector<std::uint8_t> previewBitmapFile(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint8_t>& pixels);

} // namespace vorn
