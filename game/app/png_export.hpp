#pragma once
// PNG files for the game's verification captures and the pictures vorn_tool and the headless
// runner export, written through stb_image_write.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vorn {

// channels: 1 grey, 3 RGB, 4 RGBA; pixels row-major, width × height × channels bytes.
// Fails with "cannot write PNG file" when encoding or writing fails.
void writePng(const std::filesystem::path& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels);

// An RGB PNG of 32-bit pixels 0x00RRGGBB, row-major; fails as writePng.
void writePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint32_t>& pixels);

} // namespace vorn
