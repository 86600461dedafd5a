#include "game/formats/resource_bytes.hpp"

#include <stdexcept>

namespace vorn {

// Out of line so that the inline readers carry only a call to them on their cold path.
void throwOutsideResource() { throw std::runtime_error("byte range outside resource"); }

void throwStringExceedsField() { throw std::runtime_error("Pascal string exceeds field"); }

} // namespace vorn
