/*
 * Turns an opened container into a SceneSet and answers movement, view and star lookups on it.
 * parseSceneSet reads record 0 first, then the star, scene and transition tables, and finally
 * works out which slots hold each transition's pictures. That order matters: the scene table is
 * checked against the grid size, and a transition's pictures end where another's begin, so all
 * transitions must be known first. Bad input throws, so a caller gets a complete set or none. The
 * lookups scan the parsed lists in file order without changing the set, and the first match wins.
 */
#include "game/formats/scene_set.hpp"

#include "game/formats/frame_stream.hpp"
#include "game/formats/resource_context.hpp"
#include "game/formats/resource_names.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace vorn {

namespace {

// Being noreturn, it can end a function that must yield a value, as in the default case of
// facingAngle.
[[noreturn]] void fail(const char* message) { throw std::runtime_error(message); }

constexpr std::size_t sceneTableOffset = 7184;
constexpr std::size_t sceneEntrySize = 32;
constexpr std::size_t starTableOffset = 28;
// The two halves fill the entry exactly: the primary takes 8 + 1 + 17 = 26 bytes and the secondary
// 8 + 1 + 15 = 24.
constexpr std::size_t starEntrySize = 50;
constexpr std::size_t transitionEntrySize = 28;
constexpr std::size_t standingViewMinimumSize = setViewportHeight + 4;

// Explicit ASCII ranges keep the answer independent of the locale. Spaces, control bytes and bytes
// above 127 are refused, which is how readStars tells a real secondary name from leftovers.
bool isStarNameCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == '.' || c == '_';
}

// Appends one or two stars for each entry, the primary before its secondary, so findStar meets
// them in that order. A bad primary name fails the open, while a bad secondary is merely skipped.
void readStars(SceneSet& set, std::uint32_t registerRecord) {
    const ResourceBytes stars = set.container.record(registerRecord);
    if (stars.size < starTableOffset) fail("truncated scene star register");
    const std::uint32_t count = readU32(stars, 24);
    // Dividing the space left, rather than multiplying the count, keeps a huge count from
    // overflowing. With 128 bytes, (128 - 28) / 50 allows 2 entries; bytes after the last entry
    // are tolerated.
    if ((stars.size - starTableOffset) / starEntrySize < count) fail("truncated scene star register");
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = starTableOffset + starEntrySize * i;
        // Read straight from the data without a range check of its own; the count check above is
        // what keeps this in bounds.
        const std::uint8_t primaryLength = stars.data[at + 8];
        if (primaryLength == 0 || primaryLength > 17) fail("invalid primary scene star name");
        NamedStar primary;
        primary.fourth = readS16(stars, at);
        primary.x = readS16(stars, at + 2);
        primary.y = readS16(stars, at + 4);
        primary.z = readS16(stars, at + 6);
        primary.name = readPascalString(stars, at + 8, 17);
        set.stars.push_back(std::move(primary));

        const std::uint8_t secondaryLength = stars.data[at + 34];
        if (secondaryLength < 1 || secondaryLength > 15) continue;
        NamedStar secondary;
        secondary.fourth = readS16(stars, at + 26);
        secondary.x = readS16(stars, at + 28);
        secondary.y = readS16(stars, at + 30);
        secondary.z = readS16(stars, at + 32);
        secondary.name = readPascalString(stars, at + 34, 15);
        bool wellNamed = true;
        for (const char c : secondary.name) wellNamed = wellNamed && isStarNameCharacter(c);
        // Unused secondary slots hold leftovers; only a clean name at a real place counts.
        if (wellNamed && (secondary.x != 0 || secondary.y != 0 || secondary.z != 0))
            set.stars.push_back(std::move(secondary));
    }
}

void readScenes(SceneSet& set, ResourceBytes header) {
    const std::uint32_t count = readU32(header, 7180);
    // Both sides are widened to 64 bits so that a u32 count is compared by value with the signed
    // grid size. A 3 by 4 grid needs exactly 12 scenes.
    if (static_cast<std::int64_t>(count) != static_cast<std::int64_t>(set.columns) * set.rows)
        fail("scene count differs from grid");
    if (header.size < sceneTableOffset || (header.size - sceneTableOffset) / sceneEntrySize < count)
        fail("truncated scene table");
    set.scenes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = sceneTableOffset + sceneEntrySize * i;
        SetScene scene;
        scene.row = readS16(header, at);
        scene.column = readS16(header, at + 2);
        scene.flag = readS16(header, at + 8) != 0;
        const std::uint16_t floor = readU16(header, at + 10);
        if (floor >= setFloorCount) fail("scene floor index outside register");
        scene.floor = floor;
        // Cells count from 0, so in a grid of 3 columns the valid ones are 0, 1 and 2.
        if (scene.column < 0 || scene.column >= set.columns || scene.row < 0 || scene.row >= set.rows)
            fail("scene cell outside grid");
        scene.scriptRecord = readU32(header, at + 28);
        requireRecord(set.container, scene.scriptRecord, false);
        scene.name = readPascalString(header, at + 12, 15);
        set.scenes.push_back(std::move(scene));
    }
}

void readTransitions(SceneSet& set, std::uint32_t count, std::uint32_t registerRecord) {
    const ResourceBytes entries = set.container.record(registerRecord);
    // The size must match exactly, unlike the star register's. The product is taken in 64 bits
    // because a large u32 count times 28 would wrap in 32.
    if (count == 0 || entries.size != static_cast<std::uint64_t>(transitionEntrySize) * count)
        fail("transition register count mismatch");
    set.transitions.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = transitionEntrySize * i;
        Transition transition;
        transition.from = {readS16(entries, at), readS16(entries, at + 2), readS16(entries, at + 4)};
        transition.to = {readS16(entries, at + 6), readS16(entries, at + 8), readS16(entries, at + 10)};
        transition.firstFrameRecord = readU32(entries, at + 24);
        const auto validFacing = [](std::int32_t f) { return f >= 1 && f <= 4; };
        // Checked here so that facingAngle cannot throw on a parsed transition when findTransition
        // compares facings.
        if (!validFacing(transition.from.facing) || !validFacing(transition.to.facing))
            fail("invalid facing");
        set.transitions.push_back(std::move(transition));
    }
}

// A transition's pictures are the consecutive slots from its first frame, at most five, up
// to the next transition's first frame; a full run of five may be followed by the standing
// view of its start.
void collectTransitionFrames(SceneSet& set) {
    const std::vector<OpenedSlot>& slots = set.container.slots();
    const auto usable = [&](std::uint64_t k, std::size_t minimum) {
        return k < slots.size() && !slots[k].empty && slots[k].payload.size >= minimum;
    };
    // Sorted first frames: the next one above a transition's own is its limit. A register
    // can hold tens of thousands of entries, so no pairwise search.
    std::vector<std::uint32_t> firsts;
    // Only a sorted copy is made; set.transitions keeps its register order, on which
    // findTransition's choice among several matches depends.
    firsts.reserve(set.transitions.size());
    for (const Transition& transition : set.transitions) firsts.push_back(transition.firstFrameRecord);
    std::sort(firsts.begin(), firsts.end());
    for (Transition& transition : set.transitions) {
        const std::uint64_t first = transition.firstFrameRecord;
        // upper_bound finds a strictly greater value, so transitions with the same first frame
        // share a limit instead of cutting each other to nothing. With first frames 10, 10 and 13,
        // both of the first two get slots 10, 11 and 12.
        const auto next = std::upper_bound(firsts.begin(), firsts.end(), transition.firstFrameRecord);
        const std::uint64_t limit = next == firsts.end() ? std::numeric_limits<std::uint64_t>::max() : *next;
        // The 64-bit slot number keeps first + 5 from wrapping when the stored index is near the
        // u32 maximum.
        for (std::uint64_t k = first; k < first + maxTransitionFrames && k < limit; ++k) {
            if (!usable(k, 8)) break;
            transition.frameRecords.push_back(static_cast<std::uint32_t>(k));
        }
        // The limit is above the first frame, so the list is empty only when the first slot itself
        // is absent, empty or under 8 bytes.
        if (transition.frameRecords.empty()) fail("transition has no frames");
        const std::uint64_t view = first + maxTransitionFrames;
        // The view is the sixth slot and must not belong to the next transition. From first frame
        // 10, the pictures are 10 to 14 and the view is 15, unless another transition starts at
        // 15. A slot of other dimensions leaves the record at -1 and is no error.
        if (transition.frameRecords.size() == maxTransitionFrames && view < limit &&
            usable(view, standingViewMinimumSize)) {
            const ResourceBytes bytes = set.container.record(static_cast<std::size_t>(view));
            if (readS16(bytes, 0) == setViewportHeight && readS16(bytes, 2) == setViewportWidth)
                transition.standingViewRecord = static_cast<std::int64_t>(view);
        }
    }
}

} // namespace

std::int32_t facingAngle(std::int32_t facing) {
    switch (facing) {
    case facingNorth: return 192;
    case facingSouth: return 64;
    case facingEast: return 0;
    case facingWest: return 128;
    default: fail("invalid facing");
    }
}

const char* facingName(std::int32_t facing) {
    switch (facing) {
    case facingNorth: return "north";
    case facingSouth: return "south";
    case facingEast: return "east";
    case facingWest: return "west";
    default: return "?";
    }
}

// Takes over the container, which the set keeps because its transitions hold slot numbers rather
// than pictures; standingView decodes from it later.
SceneSet parseSceneSet(ResourceContainer container) {
    SceneSet set;
    set.container = std::move(container);
    // Taken after the move, from the container the set now owns, since the argument has already
    // been moved from.
    const ResourceBytes header = set.container.record(0);
    if (readU32(header, 2) != 1) fail("only v1 SET supported");

    set.columns = readS16(header, 38);
    set.rows = readS16(header, 40);
    set.viewportWidth = readS16(header, 42);
    set.viewportHeight = readS16(header, 44);
    set.cameraSetBack = readS16(header, 24);
    set.cameraHeight = readS16(header, 26);
    if (set.columns < 1 || set.columns > maxSetGridSide || set.rows < 1 || set.rows > maxSetGridSide)
        fail("invalid scene grid");
    if (set.viewportWidth != setViewportWidth || set.viewportHeight != setViewportHeight)
        fail("unsupported scene viewport");

    // Not checked here: the closing test requires it to equal some transition's start, which also
    // proves its facing is 1 to 4.
    set.defaultStandpoint = {readS16(header, 48), readS16(header, 50), readS16(header, 52)};
    set.scriptRecord = readU32(header, 7032);
    requireRecord(set.container, set.scriptRecord, false);
    set.scriptName = readPascalString(header, 7036, 20);
    for (std::size_t f = 0; f < setFloorCount; ++f) {
        set.floorScripts[f] = readU32(header, 7052 + 4 * f);
        requireRecord(set.container, set.floorScripts[f], false);
    }

    readStars(set, readU32(header, 34));
    for (std::size_t p = 0; p < set.palettes.size(); ++p)
        set.palettes[p] = readPalette(header, 80 + 2320 * p);
    readScenes(set, header);
    readTransitions(set, readU32(header, 8), readU32(header, 30));
    collectTransitionFrames(set);

    bool reachable = false;
    // Compares the start, not the end: a transition must leave the default standpoint, and one
    // that only arrives there does not count.
    for (const Transition& transition : set.transitions)
        reachable = reachable || transition.from == set.defaultStandpoint;
    if (!reachable) fail("default standpoint has no transition");
    return set;
}

SceneSet openSceneSet(const std::filesystem::path& path) {
    return parseSceneSet(openContainer(path));
}

// The result points into set.transitions, so it is valid only while that list is unchanged.
const Transition* findTransition(const SceneSet& set, const Standpoint& standpoint, int action) {
    if (action < turnLeft || action > turnRight) fail("invalid movement action");
    for (const Transition& transition : set.transitions) {
        if (!(transition.from == standpoint)) continue;
        const bool sameCell = transition.to.column == transition.from.column &&
                              transition.to.row == transition.from.row;
        // A walk must change cell and keep the facing; how far it goes is not examined.
        if (action == walkForward && !sameCell && transition.to.facing == standpoint.facing)
            return &transition;
        // The mask brings the difference into 0 to 255, so turns across north need no special
        // case. North to east is 0 - 192 = -192, which becomes 64, a right turn; north to west is
        // 128 - 192 = -64, which becomes 192, a left turn. A half turn gives 128 and matches
        // neither action.
        const std::int32_t turn = (facingAngle(transition.to.facing) - facingAngle(standpoint.facing)) & 255;
        if (sameCell && action != walkForward && turn == (action == turnRight ? 64 : 192))
            return &transition;
    }
    return nullptr;
}

// The target is cleared only once a source is found, so a standpoint with no view throws and
// leaves the target as it was.
void standingView(const SceneSet& set, const Standpoint& standpoint, FrameBuffer& target) {
    for (const Transition& transition : set.transitions) {
        if (transition.from == standpoint && transition.standingViewRecord >= 0) {
            target.clear();
            decodeFrame(target, set.container.record(static_cast<std::size_t>(transition.standingViewRecord)));
            return;
        }
    }
    for (const Transition& transition : set.transitions) {
        if (transition.to == standpoint) {
            target.clear();
            // Cleared once before the loop, so the pictures are decoded in order, each over the
            // result of the one before, and the buffer ends as the last one leaves it.
            for (const std::uint32_t record : transition.frameRecords)
                decodeFrame(target, set.container.record(record));
            return;
        }
    }
    fail("no standing view for standpoint");
}

// When names differ only in ASCII case, the star read first is returned. The pointer refers into
// set.stars and is null when nothing matches.
const NamedStar* findStar(const SceneSet& set, std::string_view name) {
    for (const NamedStar& star : set.stars)
        if (sameNameIgnoringCase(star.name, name)) return &star;
    return nullptr;
}

} // namespace vorn
