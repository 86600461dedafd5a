#pragma once
// Windows code page 1252, the character set of every 8-bit text the game shows or stores.

#include <string>

namespace vorn {

// 8-bit text to UTF-16; the five bytes 1252 leaves undefined map to the same code point.
std::u16string widen1252(const std::string& text);

// UTF-16 to 8-bit; characters outside code page 1252 become '?'.
std::string narrow1252(const std::u16string& text);

// UTF-16 to UTF-8, for printing wide text on a terminal; unpaired surrogates become U+FFFD.
std::string utf8FromUtf16(const std::u16string& text);

// UTF-8 to UTF-16, for native names and environment values; malformed bytes become U+FFFD.
std::u16string utf16FromUtf8(const std::string& text);

} // namespace vorn
