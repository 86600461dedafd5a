/*
 * Keeps restored frames in a cache with a byte budget, so that the same image with the same
 * settings is worked out once while its entry lasts. restore() checks the input, clamps the
 * settings and hashes the image contents; restoreHashed() then looks the key up and, on a miss,
 * runs the spatial and perhaps the temporal stage before insert() stores the result. The list
 * entries_ runs from most to least recently used, and index_ maps each key to its place in that
 * list. Both must change together with the byte count in statistics_, which decides when entries
 * are evicted.
 */
#include "game/present/restoration.hpp"

#include "game/present/restoration_spatial.hpp"
#include "game/present/restoration_temporal.hpp"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace vorn {
namespace {

// The standard 64-bit FNV-1a starting value and multiplier.
constexpr std::uint64_t fnvOffset = 0xCBF29CE484222325ull;
constexpr std::uint64_t fnvPrime = 0x100000001B3ull;
// Flat charge in bytes added to every entry's cost, whatever its picture size.
constexpr std::uint64_t entryOverhead = 400;

// One FNV-1a step per byte, lowest byte first whatever the machine's byte order: 0x00FF8040 goes
// in as 40, 80, FF, 00. `bytes` must not exceed 4, since a larger shift of a 32-bit value is
// undefined.
std::uint64_t fnvBytes(std::uint64_t hash, std::uint32_t value, int bytes) {
    for (int b = 0; b < bytes; ++b) {
        hash ^= (value >> (8 * b)) & 0xFFu;
        hash *= fnvPrime;
    }
    return hash;
}

// Pixels go in before the mask and no lengths are mixed in; the key compares width and height
// separately. An empty mask adds nothing, so an image without a mask and the same image with a
// mask of ones get separate entries.
std::uint64_t imageHash(std::span<const std::uint32_t> pixels, std::span<const std::uint8_t> mask) {
    std::uint64_t hash = fnvOffset;
    for (std::uint32_t pixel : pixels) hash = fnvBytes(hash, pixel, 4);
    for (std::uint8_t byte : mask) hash = fnvBytes(hash, byte, 1);
    return hash;
}

// One image's running hash. The spans only view the caller's data, and the hash starts where
// imageHash() starts, so the finished value equals imageHash(pixels, mask).
struct HashedImage {
    std::span<const std::uint32_t> pixels;
    std::span<const std::uint8_t> mask;
    std::uint64_t hash = fnvOffset;
};

// imageHash of three images at once. Each byte of the hash waits on the one before, so one
// image keeps the multiplier idle most of the time; three chains side by side cost about
// what one does. Equal sizes, the usual case for the frames of one animation, go in step to
// the end; whatever is left of an image is hashed on its own.
void hashThreeImages(std::array<HashedImage, 3>& images) {
    const auto shortest = [&](auto part) {
        std::size_t size = part(images[0]).size();
        for (const HashedImage& image : images) size = std::min(size, part(image).size());
        return size;
    };
    const auto pixelsOf = [](const HashedImage& image) { return image.pixels; };
    const auto maskOf = [](const HashedImage& image) { return image.mask; };
    const std::size_t inStep = shortest(pixelsOf);
    for (std::size_t i = 0; i < inStep; ++i)
        for (HashedImage& image : images) image.hash = fnvBytes(image.hash, image.pixels[i], 4);
    // A mask may only be hashed after all pixels of its image, as in imageHash(). Masks can
    // therefore go in step only when no image has pixels left over.
    const bool pixelsEqual = std::all_of(images.begin(), images.end(),
                                         [&](const HashedImage& image) { return image.pixels.size() == inStep; });
    const std::size_t masksInStep = pixelsEqual ? shortest(maskOf) : 0;
    for (std::size_t i = 0; i < masksInStep; ++i)
        for (HashedImage& image : images) image.hash = fnvBytes(image.hash, image.mask[i], 1);
    // Finishes each image alone. With 100, 100 and 80 pixels, 80 went in step; the first two
    // images now hash 20 more pixels each, and every mask is hashed from its first byte.
    for (HashedImage& image : images) {
        const std::size_t maskFrom = pixelsEqual ? masksInStep : 0;
        for (std::size_t i = inStep; i < image.pixels.size(); ++i) image.hash = fnvBytes(image.hash, image.pixels[i], 4);
        for (std::size_t i = maskFrom; i < image.mask.size(); ++i) image.hash = fnvBytes(image.hash, image.mask[i], 1);
    }
}

bool validSize(std::int32_t width, std::int32_t height) {
    return width >= 1 && width <= maxRestorationSide && height >= 1 && height <= maxRestorationSide;
}

// Widens both sides before multiplying, so the product is not formed in 32-bit int. Negative sides
// would turn into huge values, so validSize() has to pass first.
std::size_t pixelCount(std::int32_t width, std::int32_t height) {
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
}

// Throws unless the offset is in range, the size is valid and the spans match it. An empty mask is
// accepted, and the neighbour may differ in size from the frame being restored.
void checkNeighbor(const TemporalNeighbor& n) {
    const bool offsetOk = n.dx >= -maxNeighborOffset && n.dx <= maxNeighborOffset && n.dy >= -maxNeighborOffset &&
                          n.dy <= maxNeighborOffset;
    if (!offsetOk || !validSize(n.width, n.height) || n.pixels.size() != pixelCount(n.width, n.height) ||
        (!n.mask.empty() && n.mask.size() != n.pixels.size()))
        throw std::runtime_error("invalid temporal neighbor");
}

// Both neighbours' contents (their imageHash) and placement, folded into one value for the key.
std::uint64_t neighbourHash(std::span<const TemporalNeighbor> neighbours, const std::array<std::uint64_t, 2>& images) {
    // images[k] must be the hash of neighbours[k], and there is room for two. Each step folds in a
    // whole value rather than single bytes, and the order counts: swapping the neighbours gives
    // another key.
    std::uint64_t g = fnvOffset;
    for (std::size_t k = 0; k < neighbours.size(); ++k) {
        const TemporalNeighbor& n = neighbours[k];
        g = (g ^ images[k]) * fnvPrime;
        for (std::int32_t v : {n.frameIndex, n.width, n.height, n.dx, n.dy, n.distance, static_cast<std::int32_t>(n.valid)})
            g = (g ^ static_cast<std::uint32_t>(v)) * fnvPrime;
    }
    return g;
}

} // namespace

// Works in place, so the caller sees the limited values. Out-of-range requests share an entry with
// the limit they fall to: deblock 150 and deblock 100 make the same key.
void clampRestorationSettings(RestorationSettings& s) {
    s.deblock = std::clamp(s.deblock, 0, 100);
    s.chroma = std::clamp(s.chroma, 0, 100);
    s.detail = std::clamp(s.detail, 0, 35);
    s.temporalStrength = std::clamp(s.temporalStrength, 0, 50);
}

std::string restorationStatisticsLine(const RestorationStatistics& s) {
    return "Restoration cache hits=" + std::to_string(s.hits) + " misses=" + std::to_string(s.misses) +
           " entries=" + std::to_string(s.entries) + " bytes=" + std::to_string(s.bytesUsed) +
           " budget=" + std::to_string(s.budget) + " temporalFrames=" + std::to_string(s.temporalFrames) +
           " temporalPixels=" + std::to_string(s.temporalPixels);
}

// Images are compared by their hashes, everything else directly. A setting that affects the result
// has to be compared here, or a frame made with a different value would be returned.
bool RestorationCache::Key::operator==(const Key& o) const {
    return name == o.name && frameIndex == o.frameIndex && bytesPerPixel == o.bytesPerPixel && width == o.width &&
           height == o.height && imageHash == o.imageHash && neighbourHash == o.neighbourHash &&
           settings.enabled == o.settings.enabled && settings.deblock == o.settings.deblock &&
           settings.chroma == o.settings.chroma && settings.detail == o.settings.detail &&
           settings.multiscale == o.settings.multiscale && settings.temporal == o.settings.temporal &&
           settings.temporalStrength == o.settings.temporalStrength;
}

// Width, height and bytesPerPixel are left to operator==; equal keys still hash alike, which is
// all the index needs.
std::size_t RestorationCache::KeyHash::operator()(const Key& key) const {
    std::uint64_t h = key.imageHash ^ (key.neighbourHash * fnvPrime);
    h = (h ^ std::hash<std::string>{}(key.name)) * fnvPrime;
    h = (h ^ static_cast<std::uint32_t>(key.frameIndex)) * fnvPrime;
    const RestorationSettings& s = key.settings;
    // One byte per setting, which relies on the clamped ranges. Deblock 100, chroma 50, detail 10
    // and strength 20 pack to 0x140A3264.
    h = (h ^ static_cast<std::uint32_t>(s.deblock | s.chroma << 8 | s.detail << 16 | s.temporalStrength << 24)) * fnvPrime;
    h = (h ^ static_cast<std::uint32_t>(s.enabled | s.multiscale << 1 | s.temporal << 2)) * fnvPrime;
    return static_cast<std::size_t>(h);
}

RestorationCache::RestorationCache(std::uint64_t budgetBytes) { statistics_.budget = budgetBytes; }

// Lowering the budget evicts at once, oldest first; a budget of 0 empties the cache.
void RestorationCache::setBudget(std::uint64_t bytes) {
    statistics_.budget = bytes;
    while (statistics_.bytesUsed > statistics_.budget && !entries_.empty()) evictOldest();
}

// A 64 × 64 frame with a ten-character name costs 16384 + 400 + 20 = 16804 bytes. The name counts
// twice because the key is stored in both the list entry and the index.
std::uint64_t RestorationCache::entryCost(std::string_view name, std::int32_t width, std::int32_t height) {
    // The name is charged by its length rather than by its string's capacity, which differs
    // between standard libraries and would make eviction differ between builds.
    return 4 * static_cast<std::uint64_t>(pixelCount(width, height)) + entryOverhead + 2 * static_cast<std::uint64_t>(name.size());
}

// Needs a non-empty list. The index entry goes first because `oldest` refers into the list node
// that pop_back() destroys. Callers still holding the frame keep it alive through their shared
// pointer.
void RestorationCache::evictOldest() {
    const Entry& oldest = entries_.back();
    statistics_.bytesUsed -= oldest.cost;
    ++statistics_.evictions;
    index_.erase(oldest.key);
    entries_.pop_back();
    statistics_.entries = index_.size();
}

void RestorationCache::insert(Key key, std::shared_ptr<const RestoredFrame> frame, std::uint64_t cost) {
    // A frame dearer than the whole budget is not stored and pushes nothing out. Past this line,
    // evicting everything would always make enough room.
    if (cost > statistics_.budget) return;
    while (statistics_.bytesUsed + cost > statistics_.budget && !entries_.empty()) evictOldest();
    // The key is copied here and moved on the next line, so this order matters. It must not be in
    // the index already: emplace() would then keep the old position and leave this entry
    // unreachable.
    entries_.push_front(Entry{key, std::move(frame), cost});
    index_.emplace(std::move(key), entries_.begin());
    statistics_.bytesUsed += cost;
    statistics_.entries = index_.size();
}

std::shared_ptr<const RestoredFrame> RestorationCache::restore(std::string_view name, std::int32_t frameIndex,
                                                               std::int32_t width, std::int32_t height,
                                                               std::span<const std::uint32_t> pixels,
                                                               std::span<const std::uint8_t> mask,
                                                               RestorationSettings& settings,
                                                               std::span<const TemporalNeighbor> neighbours) {
    // The size is checked first, so pixelCount() sees only valid sides. Throws before the settings
    // or the cache are touched.
    if (!validSize(width, height) || pixels.size() != pixelCount(width, height) ||
        (!mask.empty() && mask.size() != pixels.size()))
        throw std::runtime_error("invalid restoration frame");
    clampRestorationSettings(settings);

    // The temporal stage needs exactly two neighbours; with any other number they are neither
    // checked nor used.
    const bool twoNeighbours = settings.temporal && neighbours.size() == 2;
    if (twoNeighbours)
        for (const TemporalNeighbor& n : neighbours) checkNeighbor(n);

    if (!twoNeighbours) return restoreHashed(name, frameIndex, width, height, pixels, mask, settings, {},
                                             imageHash(pixels, mask), 0);
    std::array<HashedImage, 3> images{HashedImage{pixels, mask}, HashedImage{neighbours[0].pixels, neighbours[0].mask},
                                      HashedImage{neighbours[1].pixels, neighbours[1].mask}};
    hashThreeImages(images);
    return restoreHashed(name, frameIndex, width, height, pixels, mask, settings, neighbours, images[0].hash,
                         neighbourHash(neighbours, {images[1].hash, images[2].hash}));
}

std::shared_ptr<const RestoredFrame> RestorationCache::restoreHashed(
    std::string_view name, std::int32_t frameIndex, std::int32_t width, std::int32_t height,
    std::span<const std::uint32_t> pixels, std::span<const std::uint8_t> mask, const RestorationSettings& settings,
    std::span<const TemporalNeighbor> neighbours, std::uint64_t pixelsHash, std::uint64_t neighboursHash) {
    // Expects checked sizes, clamped settings and either no neighbours or exactly two.
    Key key{std::string(name), frameIndex, 4, width, height, pixelsHash, neighboursHash, settings};
    if (const auto found = index_.find(key); found != index_.end()) {
        ++statistics_.hits;
        // Moves the entry to the front without copying it; the iterator held in index_ stays
        // valid.
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->frame;
    }
    ++statistics_.misses;

    // With two neighbours whose frame indices both differ from this one, the spatial result is
    // fetched or made by a nested call and copied, so the temporal stage cannot alter the cached
    // original. If both lookups fail, that counts two misses and may add two entries.
    auto frame = std::make_shared<RestoredFrame>();
    if (!neighbours.empty() && frameIndex != neighbours[0].frameIndex && frameIndex != neighbours[1].frameIndex) {
        // The spatial result is cached on its own, under the same image's key without neighbours.
        RestorationSettings spatialSettings = settings;
        // Lets other neighbours or temporal strengths start from an entry that does not depend on
        // which neighbours were given.
        spatialSettings.temporal = false;
        *frame = *restoreHashed(name, frameIndex, width, height, pixels, mask, spatialSettings, {}, pixelsHash, 0);
        restoration::applyTemporalStage(*frame, pixels, mask, settings, neighbours);
        if (frame->changedPixels != 0) {
            ++statistics_.temporalFrames;
            statistics_.temporalPixels += static_cast<std::uint64_t>(frame->changedPixels);
        }
    } else {
        frame->width = width;
        frame->height = height;
        frame->pixels = restoration::restoreSpatial(width, height, pixels, mask, settings);
    }
    // Reached only when the work has succeeded, so an exception leaves no entry under this key.
    // The caller gets the frame even if insert() declines to store it.
    insert(std::move(key), frame, entryCost(name, width, height));
    return frame;
}

} // namespace vorn
