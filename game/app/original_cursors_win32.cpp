#include "game/app/original_cursors_win32.hpp"

#include "game/app/original_cursor_names.hpp"

#include <stdexcept>

namespace vorn {
namespace {

constexpr int cursorSide = 32;

std::wstring wideResourceName(const std::string& name) {
    const std::u16string resource = originalCursorResourceName(name);
    return std::wstring(resource.begin(), resource.end());
}

} // namespace

OriginalCursorSet::OriginalCursorSet(const std::filesystem::path& executable) {
    // As a data file with its image mapped for resources only: nothing of the executable runs.
    module_ = LoadLibraryExW(executable.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module_) throw std::runtime_error("cannot read original cursor resource data");
}

OriginalCursorSet::~OriginalCursorSet() {
    for (const auto& [name, cursor] : cache_) DestroyCursor(cursor);
    FreeLibrary(module_);
}

HCURSOR OriginalCursorSet::cursorFor(const std::string& name) {
    if (const auto found = cache_.find(name); found != cache_.end()) return found->second;
    const std::wstring resource = wideResourceName(name);
    // The resource API reads the name up to its first zero; a script name with a zero byte
    // must not quietly select the cursor named by its first part.
    HANDLE image = nullptr;
    if (resource.find(L'\0') == std::wstring::npos) {
        image = LoadImageW(module_, resource.c_str(), IMAGE_CURSOR, cursorSide, cursorSide, LR_DEFAULTCOLOR);
    }
    if (!image) throw std::runtime_error("original cursor resource missing: " + name);
    const auto cursor = static_cast<HCURSOR>(image);
    try {
        cache_.emplace(name, cursor);
    } catch (...) {
        DestroyCursor(cursor);
        throw;
    }
    return cursor;
}

std::unique_ptr<OriginalCursorSet> openOriginalCursors(const std::filesystem::path& executable) {
    return std::make_unique<OriginalCursorSet>(executable);
}

CursorHotspot OriginalCursorSet::inspect(const std::string& name) {
    const HCURSOR cursor = cursorFor(name);
    ICONINFO info{};
    if (!GetIconInfo(cursor, &info)) throw std::runtime_error("cannot inspect original cursor");
    // GetIconInfo hands over copies of the cursor's bitmaps; they are ours to delete.
    if (info.hbmMask) DeleteObject(info.hbmMask);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (!info.hbmMask) throw std::runtime_error("cannot inspect original cursor");
    return {static_cast<std::int32_t>(info.xHotspot), static_cast<std::int32_t>(info.yHotspot)};
}

} // namespace vorn
