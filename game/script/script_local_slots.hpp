#pragma once
// Gives every name that can become a local of a handler (its parameters, the names it
// declares local and its loop variables) a fixed frame slot, and records in each node the
// slot of the name it uses, so locals are found by index instead of by name.

#include "game/script/script_syntax.hpp"

namespace vorn {

void assignLocalSlots(CompiledHandler& handler);

} // namespace vorn
