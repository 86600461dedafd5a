#pragma once
// Writes resource contexts: stages (flats with backdrops and buttons), casts and shops
// (templates with poses and sprite frames).
//
// The record builders take record indices as given, so tests can point anywhere; the
// `writeContextFile` layout takes plain data and assigns the records itself.

#include "game/formats/palette_table.hpp"
#include "game/formats/resource_context.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn::authoring {

// 256 entries of 8 bytes; each channel is written as a 16-bit value whose high byte is the
// colour's 8-bit channel.
void putPaletteEntries(std::vector<std::uint8_t>& out, const Palette& palette);

struct FlatEntry {
    std::uint32_t scriptRecord = 0;
    std::uint32_t backdropRecord = 0;
    std::uint32_t buttonListRecord = 0;
    std::string name;
};

struct StageHeaderFields {
    std::int32_t firstStageValue = 0;
    std::int32_t secondStageValue = 0;
    std::uint32_t scriptRecord = 0;
    Palette palette{};
    std::string name;
    std::vector<FlatEntry> flats;
};

struct CastHeaderFields {
    std::uint32_t scriptRecord = 0;
    Palette palette{};
    std::string name;
    std::vector<std::uint32_t> templateRecords;
};

// A button is written with exactly the fields the reader gives back.
using ButtonEntry = StageButton;

struct PoseEntry {
    std::uint32_t poseRecord = 0;
    std::string name;
};

struct TemplateRecordFields {
    std::array<std::uint8_t, templateLeadingBytes> leadingBytes{};
    std::uint32_t scriptRecord = 0;
    std::string name;
    std::vector<PoseEntry> poses;
};

struct FrameEntry {
    std::uint32_t spriteRecord = 0;
    std::int32_t step = 0;
    std::int32_t secondStep = 0;
    std::int32_t viewAngle = 0;
    std::int32_t scale = 1000;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct PoseRecordFields {
    std::vector<std::int32_t> storedPlayList; // as stored: 1-based step numbers, at most 33
    std::vector<FrameEntry> frames;
};

std::vector<std::uint8_t> writeStageHeader(const StageHeaderFields& layout);
std::vector<std::uint8_t> writeCastHeader(const CastHeaderFields& layout);
std::vector<std::uint8_t> writeButtonList(const std::vector<ButtonEntry>& buttons);
std::vector<std::uint8_t> writeTemplateRecord(const TemplateRecordFields& layout);
std::vector<std::uint8_t> writePoseRecord(const PoseRecordFields& layout);

// Plain data for a whole context; empty scripts and backdrops are written as "none".
struct AuthoredButton {
    std::string name;
    std::vector<std::uint8_t> script;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct AuthoredFlat {
    std::string name;
    std::vector<std::uint8_t> script;
    std::vector<std::uint8_t> backdrop; // a frame-stream record
    std::vector<AuthoredButton> buttons;
};

struct AuthoredFrame {
    std::vector<std::uint8_t> sprite; // a sprite record
    std::int32_t step = 0;
    std::int32_t secondStep = 0;
    std::int32_t viewAngle = 0;
    std::int32_t scale = 1000;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct AuthoredPose {
    std::string name;
    std::vector<std::int32_t> playList; // 0-based steps
    std::vector<AuthoredFrame> frames;
};

struct AuthoredTemplate {
    std::string name;
    std::vector<std::uint8_t> script;
    std::vector<AuthoredPose> poses;
};

struct AuthoredContext {
    ContextKind kind = ContextKind::cast;
    std::string name;
    Palette palette{};
    std::vector<std::uint8_t> script;
    std::int32_t firstStageValue = 0;  // stage only
    std::int32_t secondStageValue = 0; // stage only
    std::vector<AuthoredFlat> flats;         // stage
    std::vector<AuthoredTemplate> templates; // cast and shop
};

// The container file: the header in slot 0, then every other record in order of use.
std::vector<std::uint8_t> writeContextFile(const AuthoredContext& context);

} // namespace vorn::authoring
