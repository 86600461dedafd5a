/*
 * Encodes masked images as sprite records, row by row. `chooseSpriteRuns` goes through each row
 * from left to right and takes the first run kind that pays off, looking at opacity, value and the
 * row above. `writeSpriteRecord` then packs those runs, or runs made by hand, behind the four size
 * and origin fields. The image's pixels and mask must both cover width × height.
 */
#include "tools/authoring/sprite_writer.hpp"

#include "tools/authoring/byte_writer.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn::authoring {

namespace {

// The count shares its byte with a two-bit kind, which leaves six bits: 63 << 2 | 3 is 0xFF.
constexpr std::size_t maxRunCount = 63;

} // namespace

std::vector<std::uint8_t> writeSpriteRecord(const SpriteRecordLayout& layout) {
    std::vector<std::uint8_t> out;
    putU16(out, static_cast<unsigned>(layout.height) & 0xFFFF);
    putU16(out, static_cast<unsigned>(layout.width) & 0xFFFF);
    // Masking keeps the low 16 bits, so a negative origin is stored in two's complement: -5
    // becomes 0xFFFB.
    putU16(out, static_cast<unsigned>(layout.originY) & 0xFFFF);
    putU16(out, static_cast<unsigned>(layout.originX) & 0xFFFF);
    for (const std::vector<SpriteRun>& row : layout.rows) {
        // Runs are gathered apart first, because the row's byte count must stand in front of them.
        std::vector<std::uint8_t> runs;
        for (const SpriteRun& run : row) {
            putU8(runs, ((run.count << 2) | static_cast<unsigned>(run.kind)) & 0xFF);
            runs.insert(runs.end(), run.values.begin(), run.values.end());
        }
        if (runs.size() > 0xFFFF) throw std::length_error("sprite row longer than its byte count");
        putU16(out, static_cast<unsigned>(runs.size()));
        out.insert(out.end(), runs.begin(), runs.end());
    }
    return out;
}

std::vector<std::vector<SpriteRun>> chooseSpriteRuns(const SpriteImage& image) {
    const std::size_t width = static_cast<std::size_t>(image.width);
    const std::size_t height = static_cast<std::size_t>(image.height);
    // What the decoder produces: transparent pixels hold 0.
    std::vector<std::uint8_t> value(width * height);
    for (std::size_t i = 0; i < value.size(); ++i) value[i] = image.mask[i] ? image.pixels[i] : 0;
    const auto opaque = [&](std::size_t i) { return image.mask[i] != 0; };
    // Opacity must match too: an opaque 0 and a transparent pixel both hold 0 in `value` but are
    // not the same pixel.
    const auto sameAsAbove = [&](std::size_t i) {
        return i >= width && opaque(i) == opaque(i - width) && value[i] == value[i - width];
    };

    std::vector<std::vector<SpriteRun>> rows(height);
    for (std::size_t r = 0; r < height; ++r) {
        const std::size_t base = r * width;
        std::size_t x = 0;
        const auto stretch = [&](std::size_t from, auto&& holds) {
            std::size_t n = 0;
            while (from + n < width && n < maxRunCount && holds(base + from + n)) ++n;
            return n;
        };
        while (x < width) {
            const std::size_t i = base + x;
            const std::size_t copyLength = r > 0 ? stretch(x, sameAsAbove) : 0;
            const std::size_t skipLength = stretch(x, [&](std::size_t k) { return !opaque(k); });
            const std::size_t repeatLength =
                opaque(i) ? stretch(x, [&](std::size_t k) { return opaque(k) && value[k] == value[i]; }) : 0;
            // A transparent pixel always ends in a copy or a skip, so the code below this block
            // sees an opaque one. A copy of a single opaque pixel is left to the other kinds, and
            // on equal lengths the skip wins.
            if (copyLength >= 2 || skipLength > 0) {
                if (copyLength > skipLength)
                    rows[r].push_back({SpriteRunKind::copy, static_cast<unsigned>(copyLength), {}});
                else
                    rows[r].push_back({SpriteRunKind::skip, static_cast<unsigned>(skipLength), {}});
                x += std::max(copyLength, skipLength);
                continue;
            }
            // In a top row of opaque 7 7 7 9, this takes the three sevens as bytes 0E 07, and the
            // 9 follows as the literal 07 09.
            if (repeatLength >= 3) {
                rows[r].push_back({SpriteRunKind::repeat, static_cast<unsigned>(repeatLength), {value[i]}});
                x += repeatLength;
                continue;
            }
            // A literal up to where a cheaper run could start.
            std::size_t n = 1;
            // The stops mirror the thresholds above: a transparent pixel, two pixels to copy or
            // three equal ones. Starting at one pixel makes sure that each pass moves on.
            while (x + n < width && n < maxRunCount) {
                const std::size_t k = i + n;
                if (!opaque(k) || (sameAsAbove(k) && x + n + 1 < width && sameAsAbove(k + 1))) break;
                if (x + n + 2 < width && value[k + 1] == value[k] && value[k + 2] == value[k] &&
                    opaque(k + 1) && opaque(k + 2))
                    break;
                ++n;
            }
            rows[r].push_back({SpriteRunKind::literal, static_cast<unsigned>(n),
                               std::vector<std::uint8_t>(value.begin() + static_cast<std::ptrdiff_t>(i),
                                                         value.begin() + static_cast<std::ptrdiff_t>(i + n))});
            x += n;
        }
    }
    return rows;
}

std::vector<std::uint8_t> encodeSprite(const SpriteImage& image) {
    return writeSpriteRecord({image.width, image.height, image.originX, image.originY,
                              chooseSpriteRuns(image)});
}

} // namespace vorn::authoring
