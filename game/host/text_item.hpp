#pragma once
// A text a script drew on a flat; painting draws the current flat's list over the picture.

#include <cstdint>
#include <string>

namespace vorn {

struct TextItem {
    std::string text;       // as the script gave it, at most 255 bytes
    std::int32_t x = 0;     // picture coordinates of the anchor
    std::int32_t y = 0;
    std::int32_t font = 0;  // kept and saved, not used for drawing
    std::int32_t face = 0;
};

} // namespace vorn
