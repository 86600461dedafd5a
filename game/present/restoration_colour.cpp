/*
 * Splits packed pixels into planes of luma and colour differences plus a 0 or 1 opacity plane, and
 * finds the pixels whose whole 3 × 3 neighbourhood is opaque. convertImage() comes first and drops
 * old marks; markSolid() may then fill them in. Without marks, solidAround() falls back to
 * opaqueAround(), which tests the nine pixels directly.
 */
#include "game/present/restoration_colour.hpp"

#include <algorithm>

namespace vorn::restoration {

// Called only for (x, y) at least one pixel inside every border.
bool YccImage::opaqueAround(std::int32_t x, std::int32_t y0) const {
    for (std::int32_t j = -1; j <= 1; ++j) {
        const std::uint8_t* row = opaque.data() + at(x - 1, y0 + j);
        // Bitwise & is enough because opacity is stored as exactly 0 or 1.
        if (!(row[0] & row[1] & row[2])) return false;
    }
    return true;
}

// Leaves solid[0] and solid[width − 1] as they were, so the caller has to zero them.
void markSolidRow(const std::uint8_t* opaque, std::size_t first, std::int32_t width, std::uint8_t* solid) {
    const std::uint8_t* above = opaque + first - static_cast<std::size_t>(width);
    const std::uint8_t* middle = opaque + first;
    const std::uint8_t* below = opaque + first + static_cast<std::size_t>(width);
    for (std::int32_t x = 1; x + 1 < width; ++x)
        solid[x] = above[x - 1] & above[x] & above[x + 1] & middle[x - 1] & middle[x] & middle[x + 1] & below[x - 1] &
                   below[x] & below[x + 1];
}

void markSolid(YccImage& image) {
    const std::int32_t w = image.width, h = image.height;
    // Border pixels are never marked later and keep this 0, as do all pixels of an image narrower
    // or lower than 3.
    image.solid.assign(image.opaque.size(), 0);
    if (w < 3 || h < 3) return;
    for (std::int32_t y = 1; y + 1 < h; ++y) {
        const std::size_t first = image.at(0, y);
        markSolidRow(image.opaque.data(), first, w, image.solid.data() + first);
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
    // Marks from the image held here before would otherwise be trusted by solidAround().
    image.solid.clear();
    // Through pointers that cannot overlap, so the conversion runs several pixels at once.
    const std::uint32_t* __restrict in = pixels.data();
    float* __restrict y = image.y.data();
    float* __restrict cb = image.cb.data();
    float* __restrict cr = image.cr.data();
    for (std::size_t i = 0; i < count; ++i) {
        const Ycc c = toYcc(in[i]);
        y[i] = c.y;
        cb[i] = c.cb;
        cr[i] = c.cr;
    }
    std::uint8_t* __restrict opaque = image.opaque.data();
    if (mask.empty()) {
        std::fill(opaque, opaque + count, std::uint8_t{1});
    } else {
        const std::uint8_t* __restrict from = mask.data();
        // Any non-zero mask byte becomes 1, which the bitwise tests on opacity depend on.
        for (std::size_t i = 0; i < count; ++i) opaque[i] = from[i] != 0 ? 1 : 0;
    }
}

YccImage convertImage(std::int32_t width, std::int32_t height, std::span<const std::uint32_t> pixels,
                      std::span<const std::uint8_t> mask) {
    YccImage image;
    convertImage(width, height, pixels, mask, image);
    return image;
}

} // namespace vorn::restoration
