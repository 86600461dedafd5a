/*
 * Reports the id of the calling Windows process as a 32-bit number.
 */
#include "game/checkpoint/process_id.hpp"

#include <windows.h>

namespace vorn {

std::uint32_t currentProcessId() { return static_cast<std::uint32_t>(GetCurrentProcessId()); }

} // namespace vorn
