#include "shared/path_text.hpp"

#include "shared/code_page_1252.hpp"

namespace vorn {

std::u16string pathToUtf16(const std::filesystem::path& path) { return utf16FromUtf8(path.native()); }

// Without a system code page the game's own one stands.
std::string pathToSystemText(const std::filesystem::path& path) { return narrow1252(pathToUtf16(path)); }

} // namespace vorn
