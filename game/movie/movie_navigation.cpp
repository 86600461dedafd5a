#include "game/movie/movie_navigation.hpp"

#include "shared/code_page_1252.hpp"

namespace vorn {

bool isPlainMovieFileName(const std::string& name) {
    // ':' covers drives ("c:next.mov") and alternate streams; '/' and '\' folder parts and roots.
    if (name.find_first_of("/\\:") != std::string::npos) return false;
    static const std::string extension = ".mov";
    if (name.size() <= extension.size()) return false; // ".mov" alone is a name without extension
    for (std::size_t i = 0; i < extension.size(); ++i) {
        char c = name[name.size() - extension.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != extension[i]) return false;
    }
    return true;
}

std::filesystem::path moviePathFromName(const std::string& name) { return std::filesystem::path(widen1252(name)); }

} // namespace vorn
