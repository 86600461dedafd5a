#include "game/present/restoration_colour.hpp"

namespace vorn::restoration {

// Called only for (x, y) at least one pixel inside every border.
bool YccImage::opaqueAround(std::int32_t x, std::int32_t y0) const {
    for (std::int32_t j = -1; j <= 1; ++j) {
        const std::uint8_t* row = opaque.data() + at(x - 1, y0 + j);
        if (!(row[0] & row[1] & row[2])) return false;
    }
    return true;
}

void markSolid(YccImage& image) {
    const std::int32_t w = image.width, h = image.height;
    image.solid.assign(image.opaque.size(), 0);
    if (w < 3 || h < 3) return;
    // Rows of three opaque pixels side by side first, then three such rows above one another.
    std::vector<std::uint8_t> across(image.opaque.size(), 0);
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* row = image.opaque.data() + image.at(0, y);
        std::uint8_t* out = across.data() + image.at(0, y);
        for (std::int32_t x = 1; x + 1 < w; ++x) out[x] = row[x - 1] & row[x] & row[x + 1];
    }
    for (std::int32_t y = 1; y + 1 < h; ++y) {
        const std::uint8_t* above = across.data() + image.at(0, y - 1);
        const std::uint8_t* middle = across.data() + image.at(0, y);
        const std::uint8_t* below = across.data() + image.at(0, y + 1);
        std::uint8_t* out = image.solid.data() + image.at(0, y);
        for (std::int32_t x = 1; x + 1 < w; ++x) out[x] = above[x] & middle[x] & below[x];
    }
}

void convertImage(std::int32_t width, std::int32_t height, std::span<const std::uint32_t> pixels,
                  std::span<const std::uint8_t> mask, YccImage& image) {
    image.width = width;
    image.height = height;
    const std::size_t count = pixels.size();
    image.y.resize(count);
    image.cb.resize(count);
    image.cr.resize(count);
    image.opaque.resize(count);
    image.solid.clear();
    for (std::size_t i = 0; i < count; ++i) {
        const Ycc c = toYcc(pixels[i]);
        image.y[i] = c.y;
        image.cb[i] = c.cb;
        image.cr[i] = c.cr;
        image.opaque[i] = mask.empty() || mask[i] != 0 ? 1 : 0;
    }
}

YccImage convertImage(std::int32_t width, std::int32_t height, std::span<const std::uint32_t> pixels,
                      std::span<const std::uint8_t> mask) {
    YccImage image;
    convertImage(width, height, pixels, mask, image);
    return image;
}

} // namespace vorn::restoration
