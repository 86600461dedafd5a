/*
 * Composes the game's frame and either writes it out as pictures with a printed summary or finds
 * what lies at one point. renderStep and hitNow compose with the same arguments, so for an
 * unchanged host a click is tested against the frame a render step would show. Neither keeps a
 * frame between calls.
 */
#include "tools/runner/render_step.hpp"

#include "game/formats/fnv1a.hpp"
#include "game/host/game_host.hpp"
#include "tools/runner/media_trace.hpp"
#include "game/app/png_export.hpp"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace vorn {

namespace {

// A bright colour of its own for each region, stable for the same kind and name.
std::uint32_t regionColour(const FrameRegion& region) {
    std::uint64_t hash = fnv1a64(reinterpret_cast<const std::uint8_t*>(region.kind.data()), region.kind.size());
    hash = fnv1a64(reinterpret_cast<const std::uint8_t*>(region.name.data()), region.name.size(), hash);
    // Setting bit 6 of each channel keeps it at 64 or more, so no region gets black, the map's
    // colour for no hit: low bits 0x000000 become 0x404040.
    return static_cast<std::uint32_t>(hash | 0x404040u) & 0xFFFFFFu;
}

} // namespace

void renderStep(const GameHost& host, const std::filesystem::path& image,
                const std::optional<std::filesystem::path>& regions, std::ostream& out) {
    const GameFrame frame = composeGameFrame(host, nullptr, RestorationSettings{});
    std::uint64_t hash = fnv1aOffsetBasis;
    for (const std::uint32_t pixel : frame.pixels) {
        // Shifts split the pixel lowest byte first, so the printed hash does not depend on the
        // machine's byte order: 0x00112233 is hashed as 33, 22, 11, 00.
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(pixel), static_cast<std::uint8_t>(pixel >> 8),
                                       static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 24)};
        hash = fnv1a64(bytes, 4, hash);
    }
    writePng(image, frame.width, frame.height, frame.pixels);
    if (regions) {
        std::vector<std::uint32_t> map(frame.pixels.size(), 0);
        for (const FrameRegion& region : frame.regions) {
            const std::uint32_t colour = regionColour(region);
            // Right and bottom are exclusive. Clamping the rectangle to the frame keeps the index
            // inside map when a region reaches past the edge.
            for (std::int32_t y = std::max(region.top, 0); y < std::min(region.bottom, frame.height); ++y)
                for (std::int32_t x = std::max(region.left, 0); x < std::min(region.right, frame.width); ++x)
                    if (regionContains(region, x, y)) map[static_cast<std::size_t>(y) * frame.width + x] = colour;
        }
        writePng(*regions, frame.width, frame.height, map);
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
