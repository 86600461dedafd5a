// Commands that change how the picture looks: visual effects, the palette overrides with
// their fades and mixes, and texts drawn on flats.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <algorithm>

namespace vorn {

namespace {

constexpr std::int32_t lastEffectDurationProperty = 12009;
// Colour i is overridden by the property with key 30000 + i, so the overrides fill 30000 to 30255.
// A missing key means that colour is not overridden.
constexpr std::int32_t firstPaletteOverride = 30000;
constexpr std::int32_t paletteSize = 256;
constexpr std::int32_t showSetProperty = 16007;
constexpr std::int32_t showStageProperty = 16008;

bool isInteger(const ScriptValue& value) { return value.kind == ScriptValue::Integer; }

void removeOverrides(GameHost& host) {
    // Both ends are lower bounds, so the range is right even when some or all of the keys are
    // missing, and 30256 stays untouched.
    host.properties.erase(host.properties.lower_bound(firstPaletteOverride),
                          host.properties.lower_bound(firstPaletteOverride + paletteSize));
}

void setOverrides(GameHost& host, const Palette& palette) {
    // All 256 keys are written, so no earlier override survives.
    for (std::int32_t i = 0; i < paletteSize; ++i)
        host.properties[firstPaletteOverride + i] = makeInteger(static_cast<std::int32_t>(palette[static_cast<std::size_t>(i)]));
}

ScriptValue visualEffect(GameHost& host, const ScriptArguments& args, bool) {
    const std::int32_t effect = argInt(args, 0);
    // An odd duration is pulled into 1 to 1000, while an effect number out of range is an error,
    // raised before the property changes or a request goes out.
    const std::int32_t duration = std::clamp(argInt(args, 1), 1, 1000);
    if (effect < 24001 || effect > 24014) throw ScriptError(14, "visual effect outside 24001..24014");
    host.properties[lastEffectDurationProperty] = makeInteger(duration);
    GameHost::Media request = mediaRequest(MediaKind::VisualEffect);
    request.name = "visualeffect";
    request.amount = duration;
    request.effect = effect;
    host.sendMedia(request);
    return makeInteger(0);
}

ScriptValue palette(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    // "current" asks for the picture to be restored and leaves the overrides as they are; the
    // other names start by removing them.
    if (name == "current") {
        host.sendMedia(MediaKind::Restore);
        return makeInteger(0);
    }
    removeOverrides(host);
    if (name == "black") {
        // A value-initialised palette is all zeros, which is black in every entry.
        setOverrides(host, Palette{});
        host.sendMedia(MediaKind::Blackout);
    } else if (name == "set" && host.openSet) {
        setOverrides(host, host.openSet->palettes[0]);
        host.sendMedia(MediaKind::Restore);
    } else if (name == "stage" && host.openStage != nullptr) {
        setOverrides(host, host.openStage->palette);
        host.sendMedia(MediaKind::Restore);
    } else {
        throw ScriptError(10, "unsupported palette name");
    }
    return makeInteger(0);
}

ScriptValue fadeIn(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    const std::int32_t ticks = argInt(args, 1);
    // The overrides are lifted before the request goes out, so the black left by fadeOut no longer
    // covers the colours being faded in. The final 1 marks the direction; fadeOut passes 0.
    removeOverrides(host);
    host.sendMedia(MediaKind::Fade, name, ticks, 1);
    return makeInteger(0);
}

// The picture stays black after the fade: every colour is overridden with black until a
// fade-in or a palette command lifts the overrides.
ScriptValue fadeOut(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    const std::int32_t ticks = argInt(args, 1);
    host.sendMedia(MediaKind::Fade, name, ticks, 0);
    // This has to follow the request: set earlier, the overrides would already be black when the
    // fade is asked for.
    setOverrides(host, Palette{});
    return makeInteger(0);
}

ScriptValue blackout(GameHost& host, const ScriptArguments&, bool) {
    // This sends the request alone and stores no override, unlike the palette command with
    // "black".
    host.sendMedia(MediaKind::Blackout);
    return makeInteger(0);
}

bool propertyTrue(const GameHost& host, std::int32_t key) { return host.propertyNumber(key) != 0; }

// The palette the picture is drawn with now, overrides included.
Palette currentPalette(const GameHost& host) {
    const bool showSet = host.openSet && propertyTrue(host, showSetProperty);
    Palette colours{};
    if (showSet)
        colours = host.openSet->palettes[0];
    else if (host.openStage != nullptr)
        colours = host.openStage->palette;
    // With both set and stage shown, the two share the palette: entries 0 to 127 come from the set
    // and 128 to 255 from the stage.
    if (showSet && host.openStage != nullptr && propertyTrue(host, showStageProperty))
        std::copy(host.openStage->palette.begin() + 128, host.openStage->palette.end(), colours.begin() + 128);
    // The overrides go on last, because they win over whatever set or stage supplies.
    for (auto it = host.properties.lower_bound(firstPaletteOverride);
         it != host.properties.end() && it->first < firstPaletteOverride + paletteSize; ++it)
        colours[static_cast<std::size_t>(it->first - firstPaletteOverride)] = static_cast<std::uint32_t>(it->second.number);
    return colours;
}

// The palette is returned by value, so a caller may change the overrides while still reading from
// it.
Palette namedPalette(const GameHost& host, const std::string& name) {
    if (name == "black") return Palette{};
    if (name == "set" && host.openSet) return host.openSet->palettes[0];
    if (name == "stage" && host.openStage != nullptr) return host.openStage->palette;
    if (name == "current") return currentPalette(host);
    throw ScriptError(10, "mixclut palette is unavailable: " + name);
}

ScriptValue mixClut(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 5 || !args[0].isString() || !args[1].isString() || !isInteger(args[2]) || !isInteger(args[3]) ||
        !isInteger(args[4]))
        throw ScriptError(14, "mixclut requires palettes, range and amount");
    // Both palettes are copied before the first override is written. With "current" as a source,
    // the loop would otherwise read back colours it had just mixed.
    const Palette from = namedPalette(host, foldName(args[0].text));
    const Palette to = namedPalette(host, foldName(args[1].text));
    // If the first index exceeds the last, no colour changes, yet the Restore request is still
    // sent.
    const std::int32_t first = std::clamp(args[2].number, 0, 255);
    const std::int32_t last = std::clamp(args[3].number, 0, 255);
    const std::int32_t amount = std::clamp(args[4].number, 0, 255);
    for (std::int32_t i = first; i <= last; ++i) {
        std::int32_t colour = 0;
        for (const int shift : {0, 8, 16}) {
            const auto a = static_cast<std::int32_t>((from[static_cast<std::size_t>(i)] >> shift) & 255);
            const auto b = static_cast<std::int32_t>((to[static_cast<std::size_t>(i)] >> shift) & 255);
            // An amount of 0 gives the first palette and 255 the second. From 200 to 100 with
            // amount 64 the change is −6400 / 255, truncated to −25, so 175. The result stays
            // between the two inputs, hence within its own 8 bits, and the top byte of the mixed
            // colour is 0.
            colour |= (a + amount * (b - a) / 255) << shift;
        }
        host.properties[firstPaletteOverride + i] = makeInteger(colour);
    }
    host.sendMedia(MediaKind::Restore);
    return makeInteger(0);
}

ScriptValue drawString(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 4 || !args[0].isString() || !isInteger(args[1]) || !isInteger(args[2]) || !isInteger(args[3]))
        throw ScriptError(14, "drawstring requires text, point and two font integers");
    host.pruneTextItems();
    const std::int32_t point = args[1].number;
    // The point is unpacked as x in the upper half and signed y in the lower: 393214 is 5 × 65536
    // + 65534, so x = 5 and y = −2.
    TextItem item{args[0].text, point >> 16, static_cast<std::int16_t>(point & 0xFFFF), args[2].number, args[3].number};
    auto& items = host.textItems[host.currentFlat];
    // A flat holds one text per position. Drawing again at the same point replaces the old text
    // where it stands in the list, so a repeatedly redrawn counter does not pile up entries.
    const auto same = std::find_if(items.begin(), items.end(),
                                   [&](const TextItem& old) { return old.x == item.x && old.y == item.y; });
    if (same != items.end())
        *same = std::move(item);
    else
        items.push_back(std::move(item));
    host.sendMedia(MediaKind::TextChanged);
    return makeInteger(0);
}

} // namespace

// The handlers above are local to this source and can be reached from outside through this table
// alone, so a new command takes effect once it has an entry here. The table is built on the first
// call and shared afterwards.
const std::vector<HostCommandEntry>& pictureCommands() {
    static const std::vector<HostCommandEntry> commands{
        {12009, visualEffect}, {12038, palette},  {12049, fadeIn},  {12050, fadeOut},
        {12051, blackout},     {12082, mixClut},  {12080, drawString},
    };
    return commands;
}

} // namespace vorn
