#pragma once
// The sample game's cursors: nine 32 × 32 pictures drawn here, written as .cur files with a
// resource script that the build compiles into the game folder's cursor executable "mb.exe".

#include "tools/authoring/cursor_file.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace vorn::sample {

struct SampleCursorEntry {
    std::string_view name;     // as the scripts select it
    std::string_view resource; // its resource name in "mb.exe"
    std::int32_t hotspotX;
    std::int32_t hotspotY;
};

// Where each cursor points; the pictures are drawn around these points.
inline constexpr std::array<SampleCursorEntry, 9> sampleCursorEntries{{
    {"arrow", "CURS.ARROW", 1, 1},      // the tip
    {"fist", "CURS.FIST", 16, 16},      // the middle of the fist
    {"goleft", "CURS.GOLEFT", 2, 16},   // the arrow's point
    {"goright", "CURS.GORIGHT", 29, 16},
    {"gostrait", "CURS.GOSTRAIT", 16, 2},
    {"hand", "CURS.HAND", 16, 16},      // the palm
    {"sight", "CURS.SIGHT", 16, 16},    // the centre of the cross
    {"touch", "CURS.TOUCH", 12, 2},     // the tip of the pointing finger
    {"watch", "CURS.WATCH", 16, 17},    // the middle of the dial
}};

// The picture of one cursor; std::invalid_argument for a name not in the table.
authoring::CursorImage drawSampleCursor(std::string_view name);

// Writes NAME.cur for every cursor and "cursors.rc" naming them into `folder` (created if
// missing). std::runtime_error when a file cannot be written.
void writeSampleCursorSources(const std::filesystem::path& folder);

} // namespace vorn::sample
