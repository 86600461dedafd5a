/*
 * Checks the buffer against the picture's size, encodes it into memory through a callback, then
 * writes the bytes to the file in one call. The overload for packed pixels splits them into RGB
 * bytes and passes them on, so both share the same checks and errors.
 */
#include "game/app/png_export.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include <fstream>
#include <stdexcept>

namespace vorn {

namespace {

// The encoder may deliver its output in several pieces, so each is added at the end.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
}

} // namespace

void writePng(const std::filesystem::path& path, int width, int height, int channels,
              const std::vector<std::uint8_t>& pixels) {
    // The encoder gets only a pointer and dimensions, so the length is checked first: 512 × 384 in
    // RGB needs 589,824 bytes.
    if (width <= 0 || height <= 0 ||
        pixels.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * static_cast<std::size_t>(channels))
        throw std::runtime_error("cannot write PNG file");
    // Encoded in memory and written through the standard library, so wide paths work on Windows.
    std::vector<std::uint8_t> encoded;
    if (!stbi_write_png_to_func(appendBytes, &encoded, width, height, channels, pixels.data(), width * channels))
        throw std::runtime_error("cannot write PNG file");
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(encoded.data()), static_cast<std::streamsize>(encoded.size()));
    // A stream that failed to open also fails the write, so one test covers both.
    if (!file) throw std::runtime_error("cannot write PNG file");
}

void writePng(const std::filesystem::path& path, int width, int height, const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    // The top byte is dropped: 0x00102030 gives 0x10, 0x20, 0x30.
    for (const std::uint32_t pixel : pixels)
        for (const int shift : {16, 8, 0}) rgb.push_back(static_cast<std::uint8_t>(pixel >> shift));
    writePng(path, width, height, 3, rgb);
}

} // namespace vorn
