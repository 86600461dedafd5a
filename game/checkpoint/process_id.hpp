#pragma once
// The running process's id, which names a save's temporary file so that two programs saving
// beside each other never write the same one.

#include <cstdint>

namespace vorn {

std::uint32_t currentProcessId();

} // namespace vorn
