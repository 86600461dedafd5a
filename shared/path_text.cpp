/*
 * Makes message text by going through UTF-16 to code page 1252.
 */
#include "shared/path_text.hpp"

#include "shared/code_page_1252.hpp"

namespace vorn {

std::string pathToMessageText(const std::filesystem::path& path) { return narrow1252(pathToUtf16(path)); }

} // namespace vorn
