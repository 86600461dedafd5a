/*
 * Writes complete byte buffers as files, creating the folder first, and builds the preview's BMP
 * file in memory. The error log and the capture share the one writing function, so both report
 * failures alike. The BMP numbers are put out byte by byte, which makes the result independent of
 * the machine's byte order.
 */
#include "launcher/launcher_files.hpp"

#include "shared/file_system_error.hpp"

#include <fstream>
#include <stdexcept>

namespace vorn {

namespace {

// Low byte first, as BMP requires: 0x1234 becomes 34 12. Bits above the lowest 16 are dropped.
void put16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

} // namespace

void writeLauncherFile(const std::filesystem::path& folder, const char* name, const std::vector<std::uint8_t>& bytes) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) throw FileSystemError("create_directories", folder, error);
    std::ofstream file(folder / name, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffered bytes, so a full disk may show only here. The stream remembers
    // a failure at any step, and the single test below catches it.
    if (file) file.close();
    if (!file) throw std::runtime_error(std::string("cannot write ") + name);
}

void writeLauncherErrorLog(const std::filesystem::path& folder, const std::string& message) {
    writeLauncherFile(folder, launcherErrorLogName, std::vector<std::uint8_t>(message.begin(), message.end()));
}

std::vector<std::uint8_t> previewBitmapFile(std::uint32_t width, std::uint32_t height,
                                            const std::vector<std::uint8_t>& pixels) {
    const std::uint64_t pixelBytes = std::uint64_t{width} * height * 4;
    // The file size has to fit the format's 32-bit field, and the width and height its signed
    // ones. The product is taken in 64 bits, since 65536 x 65536 would wrap to 0 in 32.
    if (pixels.size() != pixelBytes || pixelBytes + 54 > 0xFFFFFFFFu || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        throw std::runtime_error("cannot capture launcher preview");
    std::vector<std::uint8_t> file;
    file.reserve(static_cast<std::size_t>(pixelBytes) + 54);
    file.push_back('B');
    file.push_back('M');
    // The 54 bytes before the pixels are a 14-byte file header and a 40-byte information header;
    // 54 is written again below as the pixel offset and 40 as the second header's own size.
    put32(file, static_cast<std::uint32_t>(pixelBytes + 54));
    put32(file, 0);
    put32(file, 54);
    put32(file, 40);
    put32(file, width);
    // A height of 768 is stored as 0xFFFFFD00, which is -768 in 32 bits.
    put32(file, static_cast<std::uint32_t>(-static_cast<std::int64_t>(height))); // negative: top row first
    put16(file, 1);
    put16(file, 32);
    for (int field = 0; field < 6; ++field) put32(file, 0); // no compression, the rest zero
    file.insert(file.end(), pixels.begin(), pixels.end());
    return file;
}

} // namespace vorn
