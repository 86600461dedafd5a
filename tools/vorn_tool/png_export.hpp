#pragma once
// PNG files for vorn_tool's picture exports, written through stb_image_write.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace vorn::tool {

// channels: 1 grey, 3 RGB, 4 RGBA; pixels row-major, width × height × channels bytes.
// Fails with "cannot write PNG file" when encoding or writing fails.
void writePng(const std::filesystem::path& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels);

} // namespace vorn::tool
