// File names as the original game saw them: through the ANSI file functions, in the system's
// ANSI code page with its best-fit mapping, not a fixed code page.

#include "game/audio/sound_bank.hpp"
#include "game/host/resource_index.hpp"
#include "shared/path_text.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace vorn {
namespace {

using testing::TempFolder;

// The names an ANSI program lists in the folder.
std::vector<std::string> ansiNames(const std::filesystem::path& folder) {
    wchar_t saved[MAX_PATH * 4] = {};
    GetCurrentDirectoryW(MAX_PATH * 4, saved);
    SetCurrentDirectoryW(folder.c_str());
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    const HANDLE search = FindFirstFileA("*.res", &found);
    if (search != INVALID_HANDLE_VALUE) {
        do names.push_back(found.cFileName);
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    SetCurrentDirectoryW(saved);
    return names;
}

TEST(PathTextWin32, KeysMatchTheAnsiFileFunctions) {
    TempFolder game;
    // Outside code page 1252 (U+0100, U+0416) and inside it (U+00E9).
    const std::filesystem::path name(L"\u0100 Caf\u00e9 \u0416.res");
    testing::writeFile(game / name, {1});
    const std::vector<std::string> ansi = ansiNames(game.path());
    ASSERT_EQ(ansi.size(), 1u);
    EXPECT_EQ(pathToSystemText(name), ansi[0]);
    EXPECT_EQ(soundBankFileName(game / name), ansi[0]);

    std::string key = ansi[0];
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const ResourceIndex index = buildResourceIndex(game.path());
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index.begin()->first, key);
    EXPECT_EQ(findResource(index, key), game / name);
}

} // namespace
} // namespace vorn
