#pragma once
// Shared by `vorn_tool restore` and `vorn_tool restore-sprite`: restoration settings given as
// NAME=VALUE words, and the one-line summary of a restored frame.

#include "game/present/restoration.hpp"

#include <cstdint>
#include <ostream>
#include <string>

namespace vorn::tool {

// Applies one NAME=VALUE word (enabled, deblock, chroma, detail, multiscale, temporal,
// temporalStrength, frame) to `settings` / `frameIndex`. Returns false when the word has no '='.
// A name or value it does not know is a UsageError.
bool applyRestorationOption(const std::string& word, RestorationSettings& settings, std::int32_t& frameIndex);

// "restored width=W height=H pixels=HASH changed=N accepted=A rejected=R"
void printRestoredFrame(std::ostream& out, const RestoredFrame& frame);

} // namespace vorn::tool
