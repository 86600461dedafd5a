/*
 * Maps a key code to its script name through a fixed table, then a rule for digits and letters; a
 * code outside both gives no name.
 */
#include "game/app/key_names.hpp"

namespace vorn {

std::optional<std::string> keyName(std::int32_t code) {
    switch (code) {
    case 8: return "backspace";
    case 9: return "tab";
    case 13: return "return";
    case 27: return "escape";
    case 32: return " ";
    case 33: return "pageup";
    case 34: return "pagedown";
    case 35: return "end";
    case 36: return "home";
    case 37: return "leftarrow";
    case 38: return "uparrow";
    case 39: return "rightarrow";
    case 40: return "downarrow";
    case 46: return "delete";
    default: break;
    }
    // These codes equal their ASCII characters: 65 gives "A", never "a".
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return std::string(1, static_cast<char>(code));
    return std::nullopt;
}

} // namespace vorn
