#include "game/dialogue/puppet_render.hpp"

#include "game/formats/sprite.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorn {

namespace {

using Colours = std::span<const std::uint32_t>;

// A run of one cel longer than this is a held pose, not motion worth smoothing; the search
// for its ends looks no further either way.
constexpr std::int64_t longestSmoothedRun = 6;
// Neighbours drawn further away than this (in either coordinate) are marked as not near.
constexpr std::int64_t nearNeighbourReach = 32;

// The drawing state of one layer: which cel and where.
using LayerStates = std::array<TrackEntry, puppetLayerCount>;

LayerStates stanceStates(const Puppet& puppet) {
    LayerStates states{};
    for (std::size_t layer = 0; layer < puppetLayerCount; ++layer) {
        const PuppetLayer& stance = puppet.layers[layer];
        states[layer] = {stance.cels.empty() ? -1 : 0, stance.y, stance.x};
    }
    return states;
}

// The cel record of a state, or none when its index is outside the layer's list.
std::optional<std::uint32_t> celRecord(const Puppet& puppet, std::size_t layer, std::int32_t cel) {
    const auto& cels = puppet.layers[layer].cels;
    if (cel < 0 || static_cast<std::size_t>(cel) >= cels.size()) return std::nullopt;
    return cels[static_cast<std::size_t>(cel)];
}

std::vector<std::uint32_t> celColours(const Sprite& sprite, Colours palette) {
    std::vector<std::uint32_t> colours(sprite.pixels.size());
    for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = palette[sprite.pixels[i]];
    return colours;
}

// Every opaque pixel whose place lies in columns 0 to 511 and rows 0 to clipHeight − 1.
void drawCel(std::vector<std::uint32_t>& picture, const Sprite& sprite, std::int32_t x, std::int32_t y,
             std::int32_t clipHeight, Colours palette, const RestoredFrame* restored) {
    const std::size_t width = static_cast<std::size_t>(sprite.width);
    for (std::int32_t j = 0; j < sprite.height; ++j) {
        const std::int64_t py = std::int64_t{y} + j - sprite.originY;
        if (py < 0 || py >= clipHeight) continue;
        std::uint32_t* row = picture.data() + static_cast<std::size_t>(py) * puppetPictureWidth;
        for (std::int32_t i = 0; i < sprite.width; ++i) {
            const std::size_t index = static_cast<std::size_t>(j) * width + static_cast<std::size_t>(i);
            if (sprite.mask[index] == 0) continue;
            const std::int64_t px = std::int64_t{x} + i - sprite.originX;
            if (px < 0 || px >= puppetPictureWidth) continue;
            row[px] = restored != nullptr ? restored->pixels[index] : palette[sprite.pixels[index]];
        }
    }
}

// Where a cel drawn at (x, y) puts its top-left pixel.
std::int64_t celLeft(const Sprite& sprite, std::int32_t x) { return std::int64_t{x} - sprite.originX; }
std::int64_t celTop(const Sprite& sprite, std::int32_t y) { return std::int64_t{y} - sprite.originY; }

// A cel of the frames around the current one, decoded for the restoration's temporal stage.
struct NeighbourCel {
    std::uint32_t record = 0;
    Sprite sprite;
    std::vector<std::uint32_t> colours;
    TrackEntry state;
    std::int32_t distance = 0; // track frames away
};

// The layer's context in the line being played.
struct TrackPlace {
    std::size_t lineIndex = 0;
    std::size_t layer = 0;
    const std::vector<TrackFrame>* track = nullptr;
    std::size_t frame = 0;
};

// The cels shown just before and just after the run of frames that show the current cel,
// when the run is short and those two cels are distinct records; otherwise none.
std::vector<NeighbourCel> neighbourCels(const Puppet& puppet, const TrackPlace& place, std::uint32_t currentRecord,
                                        Colours palette) {
    const std::vector<TrackFrame>& track = *place.track;
    const std::int64_t count = static_cast<std::int64_t>(track.size());
    const std::int64_t current = static_cast<std::int64_t>(place.frame);
    const std::int32_t cel = track[place.frame][place.layer].cel;
    const auto sameCel = [&](std::int64_t f) { return track[static_cast<std::size_t>(f)][place.layer].cel == cel; };
    std::int64_t first = current, last = current;
    while (first > 0 && current - first < longestSmoothedRun && sameCel(first - 1)) --first;
    while (last + 1 < count && last - current < longestSmoothedRun && sameCel(last + 1)) ++last;
    if (last - first + 1 > longestSmoothedRun || first == 0 || last + 1 >= count) return {};

    std::vector<NeighbourCel> neighbours;
    for (const std::int64_t f : {first - 1, last + 1}) {
        const TrackEntry& state = track[static_cast<std::size_t>(f)][place.layer];
        const auto record = celRecord(puppet, place.layer, state.cel);
        if (!record || *record == currentRecord) return {};
        if (!neighbours.empty() && neighbours.front().record == *record) return {};
        NeighbourCel neighbour;
        neighbour.record = *record;
        neighbour.sprite = decodeSprite(puppet.container.record(*record));
        neighbour.colours = celColours(neighbour.sprite, palette);
        neighbour.state = state;
        neighbour.distance = static_cast<std::int32_t>(std::abs(f - current));
        neighbours.push_back(std::move(neighbour));
    }
    return neighbours;
}

// The cel cleaned by the restoration cache, or nothing when restoration is off or refuses it.
std::shared_ptr<const RestoredFrame> restoredCel(const Puppet& puppet, const Sprite& sprite, std::uint32_t record,
                                                 const TrackEntry& state, const std::optional<TrackPlace>& place,
                                                 Colours palette, const PuppetRestoration& restoration) {
    if (restoration.cache == nullptr || !restoration.settings.enabled) return nullptr;
    const std::vector<std::uint32_t> colours = celColours(sprite, palette);
    std::string name = "puppet:" + puppet.name;
    std::vector<NeighbourCel> cels;
    if (restoration.settings.temporal && place) cels = neighbourCels(puppet, *place, record, palette);

    std::vector<TemporalNeighbor> neighbours;
    for (const NeighbourCel& cel : cels) {
        const std::int64_t dx = celLeft(sprite, state.x) - celLeft(cel.sprite, cel.state.x);
        const std::int64_t dy = celTop(sprite, state.y) - celTop(cel.sprite, cel.state.y);
        // Cels this far apart are no animation of one another.
        if (std::abs(dx) > maxNeighborOffset || std::abs(dy) > maxNeighborOffset) {
            neighbours.clear();
            break;
        }
        TemporalNeighbor neighbour;
        neighbour.frameIndex = static_cast<std::int32_t>(cel.record);
        neighbour.width = cel.sprite.width;
        neighbour.height = cel.sprite.height;
        neighbour.dx = static_cast<std::int32_t>(dx);
        neighbour.dy = static_cast<std::int32_t>(dy);
        neighbour.distance = cel.distance;
        neighbour.pixels = cel.colours;
        neighbour.mask = cel.sprite.mask;
        neighbour.valid = std::abs(std::int64_t{cel.state.x} - state.x) <= nearNeighbourReach &&
                          std::abs(std::int64_t{cel.state.y} - state.y) <= nearNeighbourReach;
        neighbours.push_back(neighbour);
    }
    if (!neighbours.empty())
        name += ":line=" + std::to_string(place->lineIndex) + ":layer=" + std::to_string(place->layer);

    RestorationSettings settings = restoration.settings;
    try {
        auto restored = restoration.cache->restore(name, static_cast<std::int32_t>(record), sprite.width, sprite.height,
                                                   colours, sprite.mask, settings, neighbours);
        if (restored && restored->pixels.size() == colours.size()) return restored;
    } catch (const std::runtime_error&) {
        // A cel the restoration refuses is drawn as stored.
    }
    return nullptr;
}

} // namespace

std::vector<std::uint32_t> renderPuppet(const Puppet& puppet, std::optional<std::size_t> lineIndex,
                                        std::size_t frameIndex, std::span<const std::uint32_t> backdrop,
                                        bool skipLayer0, std::span<const std::uint32_t> palette,
                                        const PuppetRestoration& restoration) {
    const std::vector<TrackFrame> track = lineIndex ? puppet.lineTrack(*lineIndex) : std::vector<TrackFrame>{};
    return renderPuppet(puppet, lineIndex, track, frameIndex, backdrop, skipLayer0, palette, restoration);
}

std::vector<std::uint32_t> renderPuppet(const Puppet& puppet, std::optional<std::size_t> lineIndex,
                                        const std::vector<TrackFrame>& track, std::size_t frameIndex,
                                        std::span<const std::uint32_t> backdrop, bool skipLayer0,
                                        std::span<const std::uint32_t> palette,
                                        const PuppetRestoration& restoration) {
    if (!backdrop.empty() && backdrop.size() != puppetPicturePixels) throw std::runtime_error("invalid puppet backdrop");
    if (!palette.empty() && palette.size() != puppet.palette.size())
        throw std::runtime_error("invalid puppet render palette");
    const Colours colours = palette.empty() ? Colours(puppet.palette) : palette;

    std::vector<std::uint32_t> picture(puppetPicturePixels, puppetBackgroundColour);
    if (!backdrop.empty()) std::copy(backdrop.begin(), backdrop.end(), picture.begin());

    LayerStates states = stanceStates(puppet);
    std::optional<TrackPlace> place;
    if (!track.empty()) {
        const std::size_t shown = std::min(frameIndex, track.size() - 1);
        states = track[shown];
        if (lineIndex) place = TrackPlace{*lineIndex, 0, &track, shown};
    }

    for (std::size_t layer = skipLayer0 ? 1 : 0; layer < puppetLayerCount; ++layer) {
        const TrackEntry& state = states[layer];
        const auto record = celRecord(puppet, layer, state.cel);
        if (!record) {
            // The portrait's base layer is missing: nothing of an earlier picture may show through.
            if (layer == 0) std::fill(picture.begin(), picture.end(), colours[0]);
            continue;
        }
        const Sprite sprite = decodeSprite(puppet.container.record(*record));
        if (place) place->layer = layer;
        const auto restored = restoredCel(puppet, sprite, *record, state, place, colours, restoration);
        drawCel(picture, sprite, state.x, state.y, puppetPortraitHeight, colours, restored.get());
    }

    if (puppet.overlayCel != 0) {
        const Sprite overlay = decodeSprite(puppet.container.record(puppet.overlayCel));
        drawCel(picture, overlay, puppetOverlayX, puppetOverlayY, puppetPictureHeight, colours, nullptr);
    }
    return picture;
}

} // namespace vorn
