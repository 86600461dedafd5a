#pragma once
// The sample game's sounds, synthesised by the builder: the harbour's sound bank with the
// gulls, the lighthouse bell and the ferry horn as plain sounds, and two swells of surf as
// the loops whose playlist is the harbour theme.

#include <cstdint>
#include <vector>

namespace vorn::sample {

// The harbour sound bank file, named "Harbour" in its header.
std::vector<std::uint8_t> buildHarbourSoundBank();

} // namespace vorn::sample
