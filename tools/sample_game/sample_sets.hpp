#pragma once
// The sample game's sets: scenes, floors and stars from the manifest; the transitions and
// their pictures made here. Every open scene cell gets a standpoint facing each way, turns
// between them, and walks into the neighbouring open scene cells; solid cells are walls.

#include "tools/authoring/set_writer.hpp"

#include <cstdint>
#include <vector>

namespace vorn::sample {

// The set file, with five-picture transitions drawn from the scene pictures of the
// authoring library; the default standpoint is the first scene's cell facing east.
std::vector<std::uint8_t> writeSampleSet(authoring::AuthoredSet set);

} // namespace vorn::sample
