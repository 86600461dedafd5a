#pragma once
// The game's mouse cursors live as cursor resources in the original executable. Scripts name
// them in lower case ("arrow", "watch"); the executable stores them as "CURS." and the name in
// upper case. This file holds that mapping and the names the game uses.

#include <array>
#include <string>
#include <string_view>

namespace vorn {

// Every cursor the game's scripts select, "arrow" (the cursor at start-up) first.
inline constexpr std::array<std::string_view, 9> originalCursorNames{
    "arrow", "fist", "goleft", "goright", "gostrait", "hand", "sight", "touch", "watch"};

// "CURS." followed by the name with a to z made upper case and every other byte kept, one
// UTF-16 unit per byte. Resource names are ASCII: a byte of 0x80 or above raises
// std::runtime_error("non-ASCII cursor resource name"), so no resource is asked for.
std::u16string originalCursorResourceName(std::string_view name);

} // namespace vorn
