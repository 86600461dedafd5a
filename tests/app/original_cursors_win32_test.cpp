// The original cursor set on a real cursor executable: the sample game's "mb.exe", made by the
// native build. The executable is found through the environment variable VORN_SAMPLE_GAME (the
// sample game folder; a Unix path is read through Wine's Z: drive), else at
// build/native/sample-game beside this program's build folder. Without it the tests skip.

#include "game/app/original_cursors_win32.hpp"
#include "tools/sample_game/sample_cursors.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace vorn {
namespace {

std::filesystem::path thisProgram() {
    std::wstring buffer(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length);
    return buffer;
}

std::filesystem::path sampleCursorExecutable() {
    if (const char* folder = std::getenv("VORN_SAMPLE_GAME"); folder && *folder) {
        const std::string text = folder;
        return std::filesystem::path(text.front() == '/' ? "Z:" + text : text) / "mb.exe";
    }
    // tests/vorn_unit_tests.exe of build/<name>: the native build is build/native.
    return thisProgram().parent_path().parent_path().parent_path() / "native" / "sample-game" / "mb.exe";
}

class OriginalCursorSetTest : public testing::Test {
protected:
    void SetUp() override {
        executable_ = sampleCursorExecutable();
        if (!std::filesystem::is_regular_file(executable_)) {
            GTEST_SKIP() << "no sample game cursor executable at " << executable_.string()
                         << " (build the native sample game, or set VORN_SAMPLE_GAME to its folder)";
        }
        cursors_ = openOriginalCursors(executable_);
    }

    std::filesystem::path executable_;
    std::unique_ptr<OriginalCursorSet> cursors_;
};

void expectFailure(const std::function<void()>& action, const std::string& message) {
    try {
        action();
        ADD_FAILURE() << "no failure, expected \"" << message << '"';
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(error.what(), message);
    }
}

TEST_F(OriginalCursorSetTest, LoadsEveryGameCursorWithTheHotspotItWasDrawnWith) {
    for (const sample::SampleCursorEntry& entry : sample::sampleCursorEntries) {
        const std::string name(entry.name);
        const HCURSOR cursor = cursors_->cursorFor(name);
        ASSERT_NE(cursor, nullptr) << name;
        const CursorHotspot hotspot = cursors_->inspect(name);
        EXPECT_EQ(hotspot.x, entry.hotspotX) << name;
        EXPECT_EQ(hotspot.y, entry.hotspotY) << name;
        ICONINFO info{};
        ASSERT_TRUE(GetIconInfo(cursor, &info)) << name;
        BITMAP mask{};
        GetObjectW(info.hbmMask, sizeof mask, &mask);
        DeleteObject(info.hbmMask);
        if (info.hbmColor) DeleteObject(info.hbmColor);
        EXPECT_FALSE(info.fIcon) << name << " is not a cursor";
        EXPECT_EQ(mask.bmWidth, 32) << name;
    }
    EXPECT_EQ(cursors_->cachedCount(), sample::sampleCursorEntries.size());
}

TEST_F(OriginalCursorSetTest, AsksOnceForEachNameAsTheScriptWroteIt) {
    const HCURSOR first = cursors_->cursorFor("watch");
    EXPECT_EQ(cursors_->cursorFor("watch"), first);
    EXPECT_EQ(cursors_->cachedCount(), 1u);

    // Two spellings of one resource are two entries with their own handles.
    const HCURSOR lower = cursors_->cursorFor("arrow");
    const HCURSOR mixed = cursors_->cursorFor("Arrow");
    EXPECT_NE(lower, mixed);
    EXPECT_EQ(cursors_->cachedCount(), 3u);
    EXPECT_EQ(cursors_->inspect("Arrow").x, cursors_->inspect("arrow").x);
    EXPECT_EQ(cursors_->inspect("Arrow").y, cursors_->inspect("arrow").y);
    EXPECT_EQ(cursors_->cachedCount(), 3u);
}

TEST_F(OriginalCursorSetTest, RefusedAndMissingNamesAreNotCached) {
    cursors_->cursorFor("hand");
    expectFailure([&] { cursors_->cursorFor("arrow\x80"); }, "non-ASCII cursor resource name");
    expectFailure([&] { cursors_->inspect("\xe9toile"); }, "non-ASCII cursor resource name");
    expectFailure([&] { cursors_->cursorFor("compass"); }, "original cursor resource missing: compass");
    // Asked again, the missing name is looked for again and still missing.
    expectFailure([&] { cursors_->cursorFor("compass"); }, "original cursor resource missing: compass");
    // Cut at its zero byte the name would be "arrow", which exists. (The message holds the
    // whole name; what() shows it up to the zero.)
    expectFailure([&] { cursors_->cursorFor(std::string("arrow\0x", 7)); }, "original cursor resource missing: arrow");
    EXPECT_EQ(cursors_->cachedCount(), 1u);
    EXPECT_NE(cursors_->cursorFor("arrow"), nullptr);
}

TEST(OriginalCursorSet, FileThatIsNoExecutableCannotBeRead) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                          ("vorn-original-cursor-test-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path text = folder / "mb.exe";
    {
        std::ofstream out(text, std::ios::binary);
        out << "MZ but no more than that: not a program\n";
    }
    expectFailure([&] { OriginalCursorSet cursors(text); }, "cannot read original cursor resource data");
    expectFailure([&] { openOriginalCursors(folder / "absent.exe"); }, "cannot read original cursor resource data");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace vorn
