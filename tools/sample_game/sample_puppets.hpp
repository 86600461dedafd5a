#pragma once
// The sample game's puppet: the old keeper, drawn and voiced by the builder itself. Her
// portrait is a few flat-shaded cels (a face, eyes that blink in her line tracks, a shawl),
// her palette warm lamp-light; her lines and replies are the conversation the sample's
// scripts hold with her.

#include <cstdint>
#include <vector>

namespace vorn::sample {

// The keeper's puppet file, with `script` (an assembled script record) as its one script.
std::vector<std::uint8_t> buildKeeperPuppet(const std::vector<std::uint8_t>& script);

} // namespace vorn::sample
