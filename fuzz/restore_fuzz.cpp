// Restoration: the input chooses the image size (sometimes not matching the pixels given),
// mask, settings and two temporal neighbours with their offsets, sizes and flags; the rest of
// the bytes are pixels. Restoring must succeed or fail only with its two named messages, the
// result must have the input's size and top bytes, and a second request must be a cache hit.

#include "game/present/restoration.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Hands out the input byte by byte and gives zeros once it runs out, so even an empty input yields
// a complete set of choices. The order of the reads is the input format: adding or moving one
// changes what existing inputs mean.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;
    std::uint8_t byte() { return at < size ? data[at++] : 0; }
    // Both ends can come out: small(1, 48) turns byte 0 into 1, byte 47 into 48 and byte 50 into
    // 3.
    std::int32_t small(std::int32_t lo, std::int32_t hi) { return lo + byte() % (hi - lo + 1); }
};

std::vector<std::uint32_t> pixelsFrom(Reader& r, std::size_t count) {
    std::vector<std::uint32_t> pixels(count);
    for (std::uint32_t& p : pixels) {
        // Few distinct colours with small steps, as palette artwork has, so the stages engage.
        const std::uint8_t b = r.byte();
        // The top byte takes b whole, which gives the later comparison of top bytes something to
        // catch. For b = 0xFF the pixel is 0xFF7F6F37; for 0, also used after the input ends, it
        // is 0x00405030.
        p = (static_cast<std::uint32_t>(b) << 24) | (0x40u + (b & 0x3Fu)) << 16 | (0x50u + ((b >> 2) & 0x1Fu)) << 8 | (0x30u + (b & 0x7u));
    }
    return pixels;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Reader r{data, size};
    const std::uint8_t shape = r.byte();
    // The wider range also lets in -1 and 0, sizes no image can have.
    const std::int32_t width = (shape & 0x80) ? r.small(-1, 4098) : r.small(1, 48);
    const std::int32_t height = (shape & 0x40) ? r.small(-1, 4098) : r.small(1, 48);
    const bool sizeMatches = !(shape & 0x20);
    // Sizes outside 1 to 64 get just 16 pixels, which keeps the buffers small; the count then
    // disagrees with the size whatever sizeMatches says.
    const std::size_t count = width > 0 && height > 0 && width <= 64 && height <= 64 ? static_cast<std::size_t>(width) * height : 16;
    vorn::RestorationSettings settings;
    settings.enabled = r.byte() % 4 != 0;
    // Doubling the signed byte spans -256 to 254, so negative strengths are tried too.
    settings.deblock = static_cast<std::int8_t>(r.byte()) * 2;
    settings.chroma = static_cast<std::int8_t>(r.byte()) * 2;
    settings.detail = static_cast<std::int8_t>(r.byte());
    settings.multiscale = r.byte() & 1;
    settings.temporal = r.byte() % 3 != 0;
    settings.temporalStrength = static_cast<std::int8_t>(r.byte());
    const std::int32_t frameIndex = r.small(0, 3);
    std::vector<std::uint32_t> pixels = pixelsFrom(r, sizeMatches ? count : count + 1);
    std::vector<std::uint8_t> mask;
    const std::uint8_t maskKind = r.byte() % 4;
    // Kind 0 leaves the mask empty, 1 sets every entry, 2 reads one bit per pixel, and 3 does the
    // same with one entry too many.
    if (maskKind == 1) mask.assign(pixels.size(), 1);
    if (maskKind >= 2)
        for (std::size_t i = 0; i < pixels.size() + (maskKind == 3 ? 1 : 0); ++i) mask.push_back(r.byte() & 1);

    std::vector<std::vector<std::uint32_t>> neighbourPixels(2);
    std::vector<std::vector<std::uint8_t>> neighbourMasks(2);
    std::vector<vorn::TemporalNeighbor> neighbours(r.small(0, 3));
    for (std::size_t k = 0; k < neighbours.size(); ++k) {
        vorn::TemporalNeighbor& n = neighbours[k];
        const std::size_t slot = k % 2;
        const bool copyCurrent = r.byte() % 5 == 0;
        n.frameIndex = r.small(0, 4);
        // A copying neighbour takes the current size along with the pixels, so it matches exactly,
        // or shares the same mismatch.
        n.width = copyCurrent ? width : r.small(0, 48);
        n.height = copyCurrent ? height : r.small(0, 48);
        // Division truncates toward zero, giving offsets from -8 to 7.
        n.dx = static_cast<std::int8_t>(r.byte()) / 16;
        n.dy = static_cast<std::int8_t>(r.byte()) / 16;
        // About one neighbour in sixteen is shifted far beyond the width of any image made here.
        if (r.byte() % 16 == 0) n.dx = 5000;
        n.distance = r.small(0, 4);
        n.valid = r.byte() % 4 != 0;
        const std::size_t neighbourCount = n.width > 0 && n.height > 0 ? static_cast<std::size_t>(n.width) * n.height : 0;
        neighbourPixels[slot] = copyCurrent ? pixels : pixelsFrom(r, neighbourCount);
        neighbourMasks[slot].clear();
        if (r.byte() & 1)
            for (std::size_t i = 0; i < neighbourPixels[slot].size(); ++i) neighbourMasks[slot].push_back(r.byte() % 8 != 0);
        n.pixels = neighbourPixels[slot];
        n.mask = neighbourMasks[slot];
    }

    // The cache is made anew because every input uses the same "fuzz" name; an earlier input's
    // frame must not answer for this one.
    vorn::RestorationCache cache(1u << 20);
    try {
        // Each request gets its own copy of the settings, so the second asks for the same thing
        // even if the first call changed its argument.
        vorn::RestorationSettings first = settings;
        const auto frame = cache.restore("fuzz", frameIndex, width, height, pixels, mask, first, neighbours);
        if (frame->width != width || frame->height != height || frame->pixels.size() != pixels.size()) std::abort();
        // The size check above has to come first, as it keeps this index inside the result.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if ((frame->pixels[i] >> 24) != (pixels[i] >> 24)) std::abort();
        // Read between the two requests, so that only the second one's effect is measured.
        const std::uint64_t hits = cache.snapshot().hits;
        vorn::RestorationSettings again = settings;
        // This compares the returned handles, not the pixels: an equal frame computed again would
        // still abort.
        if (cache.restore("fuzz", frameIndex, width, height, pixels, mask, again, neighbours) != frame) std::abort();
        if (cache.snapshot().hits != hits + 1) std::abort();
    } catch (const std::runtime_error& e) {
        const std::string message = e.what();
        if (message != "invalid restoration frame" && message != "invalid temporal neighbor") std::abort();
    }
    return 0;
}
