#include "game/host/resource_index.hpp"

#include "game/script/script_value.hpp"
#include "shared/file_system_error.hpp"
#include "shared/path_text.hpp"

#include <stdexcept>
#include <system_error>
#include <type_traits>

namespace vorn {

namespace {

namespace fs = std::filesystem;

// Leaf names are compared as the 8-bit text the original game saw them in. Every code page
// a system can use gives the ASCII characters their own bytes, so an ASCII leaf (nearly every
// file of an installation) is folded as it stands, without converting the path.
std::string leafKey(const fs::path& path) {
    const fs::path::string_type& native = path.native();
    std::size_t leafBegin = native.size();
    while (leafBegin > 0 && native[leafBegin - 1] != fs::path::preferred_separator && native[leafBegin - 1] != '/')
        --leafBegin;
    std::string leaf;
    leaf.reserve(native.size() - leafBegin);
    for (std::size_t i = leafBegin; i < native.size(); ++i) {
        const auto unit = static_cast<std::make_unsigned_t<fs::path::value_type>>(native[i]);
        if (unit >= 0x80) return foldName(pathToSystemText(path.filename()));
        leaf.push_back(foldByte(static_cast<char>(unit)));
    }
    return leaf;
}

} // namespace

ResourceIndex buildResourceIndex(const fs::path& gameFolder) {
    ResourceIndex index;
    std::error_code error;
    fs::recursive_directory_iterator walk(gameFolder, fs::directory_options::none, error);
    if (error) throw FileSystemError("recursive_directory_iterator", gameFolder, error);
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error) throw FileSystemError("recursive_directory_iterator::increment", gameFolder, error);
        const fs::directory_entry& entry = *walk;
        const bool regular = entry.is_regular_file(error);
        if (error) throw FileSystemError("status", entry.path(), error);
        if (!regular) continue;
        auto [slot, inserted] = index.try_emplace(leafKey(entry.path()), entry.path());
        // The first file met keeps a shared name, unless a later one lies directly in a folder
        // named "alt31".
        if (!inserted && leafKey(entry.path().parent_path()) == "alt31") slot->second = entry.path();
    }
    // A failed step ends the walk, so the loop can stop with the error still unread; otherwise a
    // partial index would pass for a full one.
    if (error) throw FileSystemError("recursive_directory_iterator::increment", gameFolder, error);
    return index;
}

const fs::path& findResource(const ResourceIndex& index, const std::string& name) {
    std::string folded = foldName(name);
    // Everything up to the last colon is dropped, so "disc:intro.mov" is looked up as "intro.mov".
    if (const auto colon = folded.rfind(':'); colon != std::string::npos) folded.erase(0, colon + 1);
    if (folded.find_first_of("/\\") != std::string::npos)
        throw std::runtime_error("resource must be a leaf filename");
    const auto found = index.find(folded);
    if (found == index.end()) throw std::runtime_error("missing game resource: " + folded);
    return found->second;
}

} // namespace vorn
