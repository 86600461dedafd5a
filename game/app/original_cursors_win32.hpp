#pragma once
// The game's original mouse cursors, read from the cursor resources of the original executable.
//
// Implements (OriginalCursorSet):
//  [x] the executable opened as a resource-only module (data file and image resource): none of
//      its code is loaded or run; a file that is not a loadable executable fails with
//      "cannot read original cursor resource data"
//  [x] cursorFor(name): the cached cursor, or the resource "CURS." + NAME loaded at 32 × 32 in
//      the default colour format and cached under the name exactly as the script passed it
//      ("arrow" and "Arrow" are two entries of one resource)
//  [x] "non-ASCII cursor resource name" before any resource is asked for; "original cursor
//      resource missing: " + name when the executable has no such cursor; a failed load is not
//      cached, so a later request asks again
//  [x] a name holding a zero byte is missing rather than cut short at that byte
//  [x] inspect(name): the cursor's hotspot, "cannot inspect original cursor" when its image
//      cannot be read; the bitmaps the inspection returns are released
//  [x] destruction destroys every cached cursor, then releases the module
//
// Used on the thread that owns the game window (cursors are selected with SetCursor there).

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace vorn {

struct CursorHotspot {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

class OriginalCursorSet {
public:
    // Opens the executable (the game folder's "mb.exe"); no cursor is loaded yet.
    explicit OriginalCursorSet(const std::filesystem::path& executable);
    ~OriginalCursorSet();
    OriginalCursorSet(const OriginalCursorSet&) = delete;
    OriginalCursorSet& operator=(const OriginalCursorSet&) = delete;

    // The cursor the scripts call `name`, owned by this set and valid until it is destroyed.
    HCURSOR cursorFor(const std::string& name);

    // The hotspot of the cursor `name`, loading it first when needed.
    CursorHotspot inspect(const std::string& name);

    // Loaded cursors, one per distinct name asked for successfully.
    std::size_t cachedCount() const { return cache_.size(); }

private:
    HMODULE module_ = nullptr;
    std::map<std::string, HCURSOR> cache_;
};

// The application's way in: the set of the executable at `executable`.
std::unique_ptr<OriginalCursorSet> openOriginalCursors(const std::filesystem::path& executable);

} // namespace vorn
