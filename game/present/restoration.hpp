#pragma once
// Artwork restoration ("multiscale-temporal-v4") and its byte-budgeted cache.
//
// Usage: the application owns one RestorationCache; drawing code converts a palette image to
// 32-bit pixels (0xAARRGGBB), calls restore() with a name identifying the artwork and its frame
// index, and draws the returned frame. The same request again is a cache hit and returns the
// same shared frame. With the temporal option and two neighbouring animation frames, colour
// flicker between frames is reduced on top of the spatial result (which is cached on its own).
//
// Results are bit-exact across compilers and platforms: every stage uses 32-bit float in a fixed
// order (no contraction into fused multiply-add, no fast-math; see the build flags of
// vorn_present) and 64-bit float only where the sums need it.
//
// Limits against hostile input: images and neighbours are 1 to `maxRestorationSide` pixels on
// each side, neighbour offsets within ±`maxNeighborOffset`. Failures are std::runtime_error
// with "invalid restoration frame" or "invalid temporal neighbor", raised before anything is
// cached. Everything runs on one thread (the window's).

#include <cstdint>
#include <list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorn {

inline constexpr std::int32_t maxRestorationSide = 4096;
inline constexpr std::int32_t maxNeighborOffset = 4096;

struct RestorationSettings {
    bool enabled = false;
    std::int32_t deblock = 40;
    std::int32_t chroma = 45;
    std::int32_t detail = 15;
    bool multiscale = true;
    bool temporal = false;
    std::int32_t temporalStrength = 35;
};

// Moves every strength into its range (deblock and chroma 0 to 100, detail 0 to 35,
// temporalStrength 0 to 50).
void clampRestorationSettings(RestorationSettings& settings);

// The previous or next animation frame of the same artwork.
struct TemporalNeighbor {
    std::int32_t frameIndex = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t dx = 0; // where the current image's origin lies in this image
    std::int32_t dy = 0;
    std::int32_t distance = 1; // frames away, 1 to 3
    std::span<const std::uint32_t> pixels;
    std::span<const std::uint8_t> mask; // empty: every pixel opaque
    bool valid = false;
};

struct RestoredFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;
    std::int32_t changedPixels = 0; // by the temporal stage
    std::int32_t acceptedBlocks = 0;
    std::int32_t rejectedBlocks = 0;
};

struct RestorationStatistics {
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
    std::uint64_t evictions = 0;
    std::uint64_t temporalFrames = 0;
    std::uint64_t temporalPixels = 0;
    std::uint64_t bytesUsed = 0;
    std::uint64_t budget = 0;
    std::uint64_t entries = 0;
};

// "Restoration cache hits=… misses=… entries=… bytes=… budget=… temporalFrames=… temporalPixels=…"
std::string restorationStatisticsLine(const RestorationStatistics& statistics);

class RestorationCache {
public:
    explicit RestorationCache(std::uint64_t budgetBytes);

    // Evicts least recently used entries until the cache fits the new budget.
    void setBudget(std::uint64_t bytes);

    // `settings` is clamped in place. neighbours: normally empty or the previous and next frame.
    std::shared_ptr<const RestoredFrame> restore(std::string_view name, std::int32_t frameIndex,
                                                 std::int32_t width, std::int32_t height,
                                                 std::span<const std::uint32_t> pixels,
                                                 std::span<const std::uint8_t> mask,
                                                 RestorationSettings& settings,
                                                 std::span<const TemporalNeighbor> neighbours);

    RestorationStatistics snapshot() const { return statistics_; }

    // Bytes an entry of this size and name is charged: its pixels, a fixed 400 for the entry's
    // bookkeeping and two bytes per character of the name.
    static std::uint64_t entryCost(std::string_view name, std::int32_t width, std::int32_t height);

private:
    struct Key {
        std::string name;
        std::int32_t frameIndex = 0;
        std::int32_t bytesPerPixel = 4;
        std::int32_t width = 0;
        std::int32_t height = 0;
        std::uint64_t imageHash = 0;
        std::uint64_t neighbourHash = 0;
        RestorationSettings settings;
        bool operator==(const Key& other) const;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        Key key;
        std::shared_ptr<const RestoredFrame> frame;
        std::uint64_t cost = 0;
    };

    // restore() once the request is checked and its image and neighbours hashed.
    std::shared_ptr<const RestoredFrame> restoreHashed(std::string_view name, std::int32_t frameIndex,
                                                       std::int32_t width, std::int32_t height,
                                                       std::span<const std::uint32_t> pixels,
                                                       std::span<const std::uint8_t> mask,
                                                       const RestorationSettings& settings,
                                                       std::span<const TemporalNeighbor> neighbours,
                                                       std::uint64_t pixelsHash, std::uint64_t neighboursHash);
    void evictOldest();
    void insert(Key key, std::shared_ptr<const RestoredFrame> frame, std::uint64_t cost);

    std::list<Entry> entries_; // most recently used first
    std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
    RestorationStatistics statistics_;
};

} // namespace vorn
