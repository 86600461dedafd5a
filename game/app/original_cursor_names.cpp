/*
 * Builds each resource name in one pass over the bytes, keeping no state between calls.
 */
#include "game/app/original_cursor_names.hpp"

#include <stdexcept>

namespace vorn {

std::u16string originalCursorResourceName(std::string_view name) {
    std::u16string resource = u"CURS.";
    resource.reserve(resource.size() + name.size());
    for (const char byte : name) {
        const auto code = static_cast<unsigned char>(byte);
        if (code >= 0x80) throw std::runtime_error("non-ASCII cursor resource name");
        const bool lowerCase = code >= 'a' && code <= 'z';
        // Upper case is 32 lower: 'w' (119) becomes 'W' (87), while digits stay.
        resource.push_back(static_cast<char16_t>(lowerCase ? code - ('a' - 'A') : code));
    }
    return resource;
}

} // namespace vorn
