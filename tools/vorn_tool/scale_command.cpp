// vorn_tool scale FILE RECORD X Y WIDTH HEIGHT MIRROR CLIPTOP CLIPLEFT CLIPBOTTOM CLIPRIGHT:
// one sprite through the scaler into a zero-filled canvas of CLIPRIGHT × CLIPBOTTOM bytes,
// every pixel accepted, printed as "scaled covered=N pixels=HASH sources=HASH" (the
// conformance contract). `sources` hashes a second canvas of 4-byte little-endian
// "source index + 1 of the last write" (0 where nothing was written).

#include "game/formats/fnv1a.hpp"
#include "game/formats/resource_container.hpp"
#include "game/formats/sprite.hpp"
#include "game/render/sprite_scaler.hpp"
#include "tools/vorn_tool/tool_command.hpp"

#include <charconv>
#include <limits>

namespace vorn::tool {
namespace {

constexpr const char* scaleUsage =
    "vorn_tool scale FILE RECORD X Y WIDTH HEIGHT MIRROR CLIPTOP CLIPLEFT CLIPBOTTOM CLIPRIGHT";
// Caps both canvas sides, so the area is at most 16,777,216 cells and the three buffers in
// runScale, at 1 + 1 + 4 bytes a cell, hold at most 96 MiB together.
constexpr std::int32_t maxCanvasSide = 4096;

// The whole text must be one decimal std::int32_t: "-5" passes, while "", "+5", "5x" and
// "2147483648" raise UsageError.
std::int32_t signedArgument(const std::string& text) {
    std::int32_t value = 0;
    const char* last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc() || stop != last) throw UsageError(std::string("usage: ") + scaleUsage);
    return value;
}

int runScale(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 11, 11, scaleUsage);
    const std::uint32_t record = parseRecordIndex(args[1]);
    const std::int32_t x = signedArgument(args[2]);
    const std::int32_t y = signedArgument(args[3]);
    const std::int32_t width = signedArgument(args[4]);
    const std::int32_t height = signedArgument(args[5]);
    const std::int32_t mirror = signedArgument(args[6]);
    ScaleTarget target;
    target.clipTop = signedArgument(args[7]);
    target.clipLeft = signedArgument(args[8]);
    target.clipBottom = signedArgument(args[9]);
    target.clipRight = signedArgument(args[10]);
    // Rejecting negative or inverted clip edges here means the casts to std::size_t below never
    // see a negative number and the canvas has at least one cell.
    if ((mirror != 0 && mirror != 1) || target.clipTop < 0 || target.clipTop >= target.clipBottom ||
        target.clipBottom > maxCanvasSide || target.clipLeft < 0 || target.clipLeft >= target.clipRight ||
        target.clipRight > maxCanvasSide)
        throw UsageError(std::string("usage: ") + scaleUsage);

    const ResourceContainer container = openContainer(toolPath(args[0]));
    const Sprite sprite = decodeSprite(container.record(record));

    // The canvas starts at (0, 0), not at the clip corner, so pixel coordinates index it without
    // an offset.
    const std::size_t stride = static_cast<std::size_t>(target.clipRight);
    const std::size_t area = stride * static_cast<std::size_t>(target.clipBottom);
    std::vector<std::uint8_t> canvas(area, 0);
    // Kept apart from the canvas because a written pixel of value 0 looks the same there as an
    // untouched cell.
    std::vector<std::uint8_t> written(area, 0);
    std::vector<std::uint32_t> sources(area, 0);
    // Returns `area`, one past the last index, for a position off the canvas. With clipRight 10
    // and clipBottom 4, (3, 2) gives 23, while (10, 2) gives 40 instead of 30, which would be the
    // first cell of the next row.
    const auto cell = [&](std::int32_t px, std::int32_t py) -> std::size_t {
        if (px < 0 || py < 0 || px >= target.clipRight || py >= target.clipBottom) return area;
        return static_cast<std::size_t>(py) * stride + static_cast<std::size_t>(px);
    };
    target.write = [&](std::int32_t px, std::int32_t py, std::uint8_t value) {
        const std::size_t at = cell(px, py);
        if (at == area) return;
        canvas[at] = value;
        written[at] = 1;
    };
    // Adding 1 keeps source index 0 distinct from the 0 of an unwritten cell; a repeated write
    // replaces the earlier source.
    target.writeRestored = [&](std::int32_t px, std::int32_t py, std::int32_t source) {
        const std::size_t at = cell(px, py);
        if (at != area) sources[at] = static_cast<std::uint32_t>(source) + 1;
    };
    drawScaledSprite(sprite, x, y, width, height, mirror == 1, target);

    // Each flag is 0 or 1 however often its cell was written, so the sum counts distinct cells.
    std::size_t covered = 0;
    for (const std::uint8_t flag : written) covered += flag;
    std::uint64_t sourceHash = fnv1aOffsetBasis;
    for (const std::uint32_t value : sources) {
        // Splitting by shifts fixes the byte order whatever the host: 258 is hashed as 02 01 00
        // 00.
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                       static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
        sourceHash = fnv1a64(bytes, 4, sourceHash);
    }
    out << "scaled covered=" << covered << " pixels=" << hex64(fnv1a64(canvas.data(), canvas.size()))
        << " sources=" << hex64(sourceHash) << '\n';
    return 0;
}

const ToolCommandRegistration registration({"scale", "FILE RECORD X Y WIDTH HEIGHT MIRROR CLIPTOP CLIPLEFT CLIPBOTTOM CLIPRIGHT", runScale});

} // namespace
} // namespace vorn::tool
