#pragma once
// Resource contexts: stages, casts and shops. Each is one resource container whose record 0
// holds a palette, the context's script record and a directory of named templates.
//
// A stage's templates are its flats (backdrop frame stream, script, buttons). A cast's
// templates are actors and a shop's are props: named poses, each a list of sprite frames
// seen from several view angles with a play-list of steps.
//
// Record 0 (both layouts): u32 version 0x00010000 at 0; palette of 256 × 8 bytes at 36.
//   Stage layout: i16 stage values at 28 and 30, u32 script at 32, name (Pascal, 15) at
//   2084, u32 flat count at 2100, flats of 28 bytes at 2104: u32 script, u32 backdrop,
//   u32 button list, name (Pascal, 15).
//   Cast layout: u32 script at 2340, name (Pascal, 15) at 2344, u32 template count at
//   2360, 16-byte entries at 2364 whose first u32 is the template record.
// Button list: u32 count, then 32-byte entries: i16 top, left, bottom, right at 4, u32
//   script at 12, name (Pascal, 15) at 16.
// Template record: u32 script at 38, name (Pascal, 47) at 42, u32 pose count at 90, 32-byte
//   pose entries at 94: u32 pose record, name (Pascal, 15) at 16.
// Pose record: 33 i16 play-list slots (1-based) at 46, u16 play-list length at 112, u32
//   frame count at 114, 44-byte frames at 118: u32 sprite record at 0, i16 step at 8, second
//   step at 10, top/left/bottom/right at 22..28, view angle at 40, scale (1/1000) at 42.
//
// Every record index the context refers to is checked at open time, so later lookups by
// those indices cannot fail. Records may be shared between entries: each is parsed once and
// every entry naming it holds the same `SharedList`, so a small file of shared records
// cannot unfold into billions of poses, frames or buttons. Failures are std::runtime_error:
// "resource context requires Marrowby 1", "truncated resource palette", "resource directory
// exceeds container", "invalid resource play-list length", and the readers' "invalid
// container reference", "byte range outside resource", "Pascal string exceeds field".

#include "game/formats/palette_table.hpp"
#include "game/formats/resource_container.hpp"
#include "game/formats/shared_list.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class ContextKind { stage = 0, cast = 1, shop = 2 };

struct StageButton {
    std::string name;
    std::uint32_t scriptRecord = 0;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct PoseFrame {
    std::uint32_t spriteRecord = 0;
    std::int32_t step = 0;       // 0-based, matched against the play-list
    std::int32_t secondStep = 0; // carried, not interpreted
    std::int32_t viewAngle = 0;  // 256ths of a turn
    std::int32_t scale = 0;      // thousandths
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct ResourcePose {
    std::string name;
    std::uint32_t record = 0;
    std::vector<std::int32_t> playList; // 0-based steps (stored value − 1), at most 33
    SharedList<PoseFrame> frames; // shared by every pose naming the same pose record
};

inline constexpr std::size_t templateLeadingBytes = 38;

struct ResourceTemplate {
    // Provided rather than defaulted: a template made in place in its list then starts from
    // its members' own initial values, where a defaulted one would first be zeroed whole.
    ResourceTemplate() {}

    std::string name;
    std::uint32_t scriptRecord = 0;
    std::uint32_t record = 0;         // stage: the button-list record; cast/shop: the template record
    std::uint32_t backdropRecord = 0; // stage only: a frame stream (0 = none)
    std::int32_t firstStageValue = 0; // stage only: copied from the stage header
    std::int32_t secondStageValue = 0;
    SharedList<StageButton> buttons; // stage only; shared by flats naming the same list
    SharedList<ResourcePose> poses;  // cast/shop only; shared by templates naming the same record
    std::array<std::uint8_t, templateLeadingBytes> leadingBytes{}; // cast/shop: kept verbatim
};

struct ResourceContext {
    ContextKind kind = ContextKind::stage;
    ResourceContainer container;
    std::string name;
    std::uint32_t scriptRecord = 0;
    std::string openedName; // set by whoever opens it as a game entity
    std::int32_t firstStageValue = 0;
    std::int32_t secondStageValue = 0;
    Palette palette{};
    std::vector<ResourceTemplate> templates;

    // The context script's bytes, or an empty view when it has none.
    ResourceBytes scriptBytes() const;
};

inline constexpr std::uint32_t resourceContextVersion = 0x00010000;

ResourceContext openResourceContext(const std::filesystem::path& path, ContextKind kind);
// The same, from a container already in memory (tests, tools, fuzzing).
ResourceContext parseResourceContext(ResourceContainer container, ContextKind kind);

const ResourceTemplate* findTemplate(const ResourceContext& context, std::string_view name);
const ResourcePose* findPose(const ResourceTemplate& resourceTemplate, std::string_view name);

// Fails with "invalid container reference" unless the slot is present; index 0 passes
// unexamined when zero is allowed.
void requireRecord(const ResourceContainer& container, std::uint32_t index, bool allowZero);

// The u32 count at countOffset, after checking that count entries of entrySize bytes fit
// between tableOffset and the end of the view ("resource directory exceeds container").
std::uint32_t readCountedTable(ResourceBytes bytes, std::size_t countOffset,
                               std::size_t tableOffset, std::size_t entrySize);

} // namespace vorn
