#include "game/formats/sprite.hpp"

#include <cstring>
#include <stdexcept>

namespace vorn {

namespace {

[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

} // namespace

bool Sprite::opaqueAt(std::int32_t left, std::int32_t top, std::int32_t drawnWidth,
                      std::int32_t drawnHeight, std::int32_t px, std::int32_t py) const {
    if (drawnWidth < 1 || drawnHeight < 1 || width < 1 || height < 1) return false;
    // 64-bit throughout: positions near the ends of the 32-bit range must not wrap.
    const std::int64_t dx = static_cast<std::int64_t>(px) - left;
    const std::int64_t dy = static_cast<std::int64_t>(py) - top;
    if (dx < 0 || dy < 0 || dx >= drawnWidth || dy >= drawnHeight) return false;
    const std::int64_t row = dy * height / drawnHeight;
    std::int64_t column = dx * width / drawnWidth - 1;
    if (column < 0) column = 0;
    return mask[static_cast<std::size_t>(row * width + column)] != 0;
}

Sprite decodeSprite(ResourceBytes bytes) {
    Sprite sprite;
    sprite.height = readS16(bytes, 0);
    sprite.width = readS16(bytes, 2);
    sprite.originY = readS16(bytes, 4);
    sprite.originX = readS16(bytes, 6);
    const std::int32_t width = sprite.width;
    const std::int32_t height = sprite.height;
    if (width <= 0 || height <= 0 || width > maxSpriteSide || height > maxSpriteSide)
        fail("invalid sprite dimensions");

    // Both planes are reserved at their full size but zero-filled one row at a time, as the
    // rows decode: a record that claims a large sprite and fails early costs what it read,
    // not two zeroed planes of the size it claimed. Reserving keeps the row pointers valid.
    const std::size_t rowWidth = static_cast<std::size_t>(width);
    const std::size_t planeSize = rowWidth * static_cast<std::size_t>(height);
    sprite.pixels.reserve(planeSize);
    sprite.mask.reserve(planeSize);

    const std::uint8_t* in = bytes.data;
    const std::size_t size = bytes.size;
    std::size_t p = 8;
    for (std::int32_t r = 0; r < height; ++r) {
        if (size - p < 2) throwOutsideResource();
        const std::size_t rowEnd = p + 2 + readU16(bytes, p);
        if (rowEnd > size) fail("truncated sprite row");
        p += 2;
        const std::size_t rowStart = static_cast<std::size_t>(r) * rowWidth;
        sprite.pixels.resize(rowStart + rowWidth, 0);
        sprite.mask.resize(rowStart + rowWidth, 0);
        std::uint8_t* pixelRow = sprite.pixels.data() + rowStart;
        std::uint8_t* maskRow = sprite.mask.data() + rowStart;
        std::size_t x = 0;
        while (p < rowEnd) {
            const unsigned control = in[p];
            const std::size_t count = control >> 2;
            if (count == 0 || count > rowWidth - x) fail("invalid sprite run");
            ++p;
            switch (control & 3) {
            case 3: // literal
                if (rowEnd - p < count) fail("truncated literal");
                std::memcpy(pixelRow + x, in + p, count);
                std::memset(maskRow + x, 1, count);
                p += count;
                break;
            case 2: // repeat
                if (p >= rowEnd) fail("truncated repeat");
                std::memset(pixelRow + x, in[p], count);
                std::memset(maskRow + x, 1, count);
                ++p;
                break;
            case 0: // copy from the row above, transparency included
                if (r == 0) fail("sprite copy before first row");
                std::memcpy(pixelRow + x, pixelRow + x - rowWidth, count);
                std::memcpy(maskRow + x, maskRow + x - rowWidth, count);
                break;
            default: // skip: stays transparent
                break;
            }
            x += count;
        }
        if (x != rowWidth) fail("sprite row width mismatch");
    }
    if (p != size) fail("sprite trailing bytes");
    return sprite;
}

} // namespace vorn
