/*
 * Builds a set file as a container of numbered payloads that refer to each other by index.
 * writeSetFile reserves the first four for header, main script, star register and transition
 * register, then appends scene scripts, floor scripts and transition frames. Each appended
 * payload's position is its record number. The transition register and header are written last,
 * once the numbers they hold are known.
 */
#include "tools/authoring/set_writer.hpp"

#include "tools/authoring/byte_writer.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/context_writer.hpp"

#include <stdexcept>

namespace vorn::authoring {

namespace {

// Fills with zeros up to an absolute size. It throws if the output is already longer, which
// catches a field that has grown into the offset of the next one.
void padTo(std::vector<std::uint8_t>& out, std::size_t size) {
    if (out.size() > size) throw std::logic_error("set record field laid out past its offset");
    out.resize(size, 0);
}

void putStar(std::vector<std::uint8_t>& out, const NamedStar& star, std::size_t capacity) {
    putS16(out, star.fourth);
    putS16(out, star.x);
    putS16(out, star.y);
    putS16(out, star.z);
    putPascalString(out, star.name, capacity);
}

} // namespace

std::vector<std::uint8_t> writeSetHeader(const SetHeaderFields& layout) {
    std::vector<std::uint8_t> out;
    putU16(out, 0);
    putU32(out, layout.version);
    putU16(out, 0);
    putU32(out, layout.transitionCount);
    // The fields so far take 12 bytes; zeros fill the rest up to offset 24.
    padTo(out, 24);
    putS16(out, layout.cameraSetBack);
    putS16(out, layout.cameraHeight);
    putU16(out, 0);
    putU32(out, layout.transitionRegisterRecord);
    putU32(out, layout.starRegisterRecord);
    putS16(out, layout.columns);
    putS16(out, layout.rows);
    putS16(out, layout.viewportWidth);
    putS16(out, layout.viewportHeight);
    putU16(out, 0);
    putS16(out, layout.defaultStandpoint.column);
    putS16(out, layout.defaultStandpoint.row);
    putS16(out, layout.defaultStandpoint.facing);
    for (std::size_t p = 0; p < layout.palettes.size(); ++p) {
        // Palettes start at fixed offsets 2320 bytes apart: 80, 2400, 4720.
        padTo(out, 80 + 2320 * p);
        putPaletteEntries(out, layout.palettes[p]);
    }
    padTo(out, 7032);
    putU32(out, layout.scriptRecord);
    putPascalString(out, layout.scriptName, 15);
    for (const std::uint32_t floor : layout.floorScripts) putU32(out, floor);
    // A given sceneCount replaces the stored number only; the loop below still writes the scenes
    // that are present.
    putU32(out, layout.sceneCount.value_or(static_cast<std::uint32_t>(layout.scenes.size())));
    for (const SceneEntry& scene : layout.scenes) {
        // Row comes before column here, the reverse of the order used for standpoints.
        putS16(out, scene.row);
        putS16(out, scene.column);
        putU32(out, 0);
        putS16(out, scene.flag);
        putU16(out, scene.floor & 0xFFFF);
        putPascalString(out, scene.name, 15);
        putU32(out, scene.scriptRecord);
    }
    return out;
}

std::vector<std::uint8_t> writeStarRegister(const std::vector<StarEntry>& stars) {
    // The count follows 24 zero bytes.
    std::vector<std::uint8_t> out(24, 0);
    putU32(out, static_cast<std::uint32_t>(stars.size()));
    for (const StarEntry& star : stars) {
        putStar(out, star.primary, 17);
        // A missing second star is replaced by 24 zero bytes. padTo takes an absolute size, hence
        // the addition to the current one.
        if (star.secondary)
            putStar(out, *star.secondary, 15);
        else
            padTo(out, out.size() + 24);
    }
    return out;
}

// Each entry takes 28 bytes: two standpoints of 6, 12 zeros and the record number. The number of
// entries is not stored here but in the header's transitionCount.
std::vector<std::uint8_t> writeTransitionRegister(const std::vector<TransitionEntry>& transitions) {
    std::vector<std::uint8_t> out;
    for (const TransitionEntry& t : transitions) {
        for (const Standpoint& s : {t.from, t.to}) {
            putS16(out, s.column);
            putS16(out, s.row);
            putS16(out, s.facing);
        }
        padTo(out, out.size() + 12);
        putU32(out, t.firstFrameRecord);
    }
    return out;
}

std::vector<std::uint8_t> writeSetFile(const AuthoredSet& set) {
    // Checked up front because the loop over floor scripts indexes the header's table directly.
    if (set.floorScripts.size() > setFloorCount) throw std::invalid_argument("a set has at most 32 floors");
    std::vector<std::vector<std::uint8_t>> payloads(4);
    // Returns the index of the payload just added, which serves as its record number.
    const auto add = [&](std::vector<std::uint8_t> payload) {
        payloads.push_back(std::move(payload));
        return static_cast<std::uint32_t>(payloads.size() - 1);
    };
    SetHeaderFields header;
    header.transitionCount = static_cast<std::uint32_t>(set.transitions.size());
    header.cameraSetBack = set.cameraSetBack;
    header.cameraHeight = set.cameraHeight;
    header.scriptRecord = 1;
    header.starRegisterRecord = 2;
    header.transitionRegisterRecord = 3;
    header.columns = set.columns;
    header.rows = set.rows;
    header.defaultStandpoint = set.defaultStandpoint;
    header.palettes = set.palettes;
    header.scriptName = set.scriptName;
    payloads[1] = set.script;
    payloads[2] = writeStarRegister(set.stars);
    // Numbering starts at 4 here. With two scenes and one floor script, the scenes get 4 and 5,
    // the floor 6, and the first transition frame 7.
    for (const AuthoredScene& scene : set.scenes)
        header.scenes.push_back({scene.column, scene.row, scene.name, add(scene.script), scene.flag ? 1 : 0, scene.floor});
    for (std::size_t f = 0; f < set.floorScripts.size(); ++f) header.floorScripts[f] = add(set.floorScripts[f]);

    std::vector<TransitionEntry> entries;
    for (const AuthoredTransition& transition : set.transitions) {
        if (transition.frames.empty() || transition.frames.size() > maxTransitionFrames)
            throw std::invalid_argument("a transition has 1 to 5 frames");
        // The size is read before any frame is added, so it is the first frame's number. Only that
        // one is stored; the other frames must follow without a gap.
        TransitionEntry entry{transition.from, transition.to, static_cast<std::uint32_t>(payloads.size())};
        for (const std::vector<std::uint8_t>& frame : transition.frames) add(frame);
        if (!transition.standingView.empty()) {
            if (transition.frames.size() != maxTransitionFrames)
                throw std::invalid_argument("only a transition of five frames carries a standing view");
            // The standing view goes directly behind the fifth frame: if the first frame is 7, the
            // frames take 7 to 11 and the view 12.
            add(transition.standingView);
        }
        entries.push_back(entry);
    }
    payloads[3] = writeTransitionRegister(entries);
    payloads[0] = writeSetHeader(header);
    return writeContainer(payloads);
}

} // namespace vorn::authoring
