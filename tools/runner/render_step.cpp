#include "tools/runner/render_step.hpp"

#include "game/formats/fnv1a.hpp"
#include "game/host/game_host.hpp"
#include "tools/runner/media_trace.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace vorn {

namespace {

PictureWriter& pictureWriter() {
    static PictureWriter writer = writeUncompressedPng;
    return writer;
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t crc32Of(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    putU32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putU32(out, crc32Of(out.data() + start, out.size() - start));
}

// A bright colour of its own for each region, stable for the same kind and name.
std::uint32_t regionColour(const FrameRegion& region) {
    std::uint64_t hash = fnv1a64(reinterpret_cast<const std::uint8_t*>(region.kind.data()), region.kind.size());
    hash = fnv1a64(reinterpret_cast<const std::uint8_t*>(region.name.data()), region.name.size(), hash);
    return static_cast<std::uint32_t>(hash | 0x404040u) & 0xFFFFFFu;
}

std::vector<std::uint8_t> rgbOf(const std::vector<std::uint32_t>& pixels) {
    std::vector<std::uint8_t> rgb;
    rgb.reserve(pixels.size() * 3);
    for (const std::uint32_t pixel : pixels)
        for (const int shift : {16, 8, 0}) rgb.push_back(static_cast<std::uint8_t>(pixel >> shift));
    return rgb;
}

} // namespace

void setRunnerPictureWriter(PictureWriter writer) { pictureWriter() = writer ? std::move(writer) : writeUncompressedPng; }

void writeUncompressedPng(const std::filesystem::path& path, std::int32_t width, std::int32_t height,
                          const std::vector<std::uint8_t>& rgb) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    if (width <= 0 || height <= 0 || rgb.size() != rowBytes * static_cast<std::size_t>(height))
        throw std::runtime_error("cannot write PNG file");
    // Rows with filter byte 0, in zlib "stored" blocks, checked by Adler-32.
    std::vector<std::uint8_t> raw;
    raw.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * y),
                   rgb.begin() + static_cast<std::ptrdiff_t>(rowBytes * (y + 1)));
    }
    std::vector<std::uint8_t> zlib{0x78, 0x01};
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        const std::size_t length = std::min<std::size_t>(raw.size() - at, 65535);
        zlib.push_back(at + length == raw.size() ? 1 : 0);
        for (const std::uint16_t value : {static_cast<std::uint16_t>(length), static_cast<std::uint16_t>(~length)}) {
            zlib.push_back(static_cast<std::uint8_t>(value));
            zlib.push_back(static_cast<std::uint8_t>(value >> 8));
        }
        zlib.insert(zlib.end(), raw.begin() + static_cast<std::ptrdiff_t>(at), raw.begin() + static_cast<std::ptrdiff_t>(at + length));
        at += length;
        if (length == 0) break;
    }
    std::uint32_t a = 1, b = 0;
    for (const std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    putU32(zlib, (b << 16) | a);

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    putU32(header, static_cast<std::uint32_t>(width));
    putU32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB, no interlace
    putChunk(png, "IHDR", header);
    putChunk(png, "IDAT", zlib);
    putChunk(png, "IEND", {});
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!file) throw std::runtime_error("cannot write PNG file");
}

void renderStep(const GameHost& host, const std::filesystem::path& image,
                const std::optional<std::filesystem::path>& regions, std::ostream& out) {
    const GameFrame frame = composeGameFrame(host, nullptr, RestorationSettings{});
    std::uint64_t hash = fnv1aOffsetBasis;
    for (const std::uint32_t pixel : frame.pixels) {
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                                       static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 24)};
        hash = fnv1a64(bytes, 4, hash);
    }
    pictureWriter()(image, frame.width, frame.height, rgbOf(frame.pixels));
    if (regions) {
        std::vector<std::uint32_t> map(frame.pixels.size(), 0);
        for (const FrameRegion& region : frame.regions) {
            const std::uint32_t colour = regionColour(region);
            for (std::int32_t y = std::max(region.top, 0); y < std::min(region.bottom, frame.height); ++y)
                for (std::int32_t x = std::max(region.left, 0); x < std::min(region.right, frame.width); ++x)
                    if (regionContains(region, x, y)) map[static_cast<std::size_t>(y) * frame.width + x] = colour;
        }
        pictureWriter()(*regions, frame.width, frame.height, rgbOf(map));
    }
    out << "render width=" << frame.width << " height=" << frame.height << " image=" << hex64(hash)
        << " regions=" << frame.regions.size() << '\n';
    for (const FrameRegion& region : frame.regions)
        out << "region kind=" << region.kind << " name=" << escapeTraceText(region.name) << " rect=" << region.left << ','
            << region.top << ',' << region.right << ',' << region.bottom << '\n';
}

WorldHit hitNow(const GameHost& host, std::int32_t x, std::int32_t y) {
    return worldHitAt(composeGameFrame(host, nullptr, RestorationSettings{}), host, x, y);
}

} // namespace vorn
