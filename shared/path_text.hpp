#pragma once
// Paths as 8-bit text. Two kinds of 8-bit text meet a path:
//  - system text: what the original game saw of a file name, the system's ANSI code page on
//    Windows (code page 1252 elsewhere). Resource keys and sound bank file names are made of
//    it, because the game's scripts name files in it.
//  - message text: code page 1252, the text every message is shown in (widen1252), so a path
//    inside an error reads as the real folder name.

#include <filesystem>
#include <string>

namespace vorn {

// The path as UTF-16. Natively the bytes are taken as UTF-8; malformed bytes become U+FFFD
// rather than failing, since folder names come from outside.
std::u16string pathToUtf16(const std::filesystem::path& path);

// The path in the system's ANSI code page (Windows), or in code page 1252 (elsewhere).
// Characters the code page lacks become its best fit or '?', as for the ANSI file functions.
std::string pathToSystemText(const std::filesystem::path& path);

// The path in code page 1252 for a message; characters outside it become '?'.
std::string pathToMessageText(const std::filesystem::path& path);

} // namespace vorn
