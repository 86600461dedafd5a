// Play's check of the chosen game folder.

#include "launcher/folder_check.hpp"

#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

// One text serves for each refused folder below, whatever the reason, and it is compared word for
// word.
const char* const refusal = "Choose the original game installation folder containing MOVIES and DATA.";

// Catching std::exception also turns a file system error into text, so a status query that fails
// shows up as a wrong message in the comparison.
std::string checkMessage(const std::filesystem::path& folder) {
    try {
        checkGameFolder(folder);
        return "accepted";
    } catch (const std::exception& error) {
        return error.what();
    }
}

TEST(GameFolderCheck, NeedsMoviesAndDataFolders) {
    testing::TempFolder root;
    // The accented and Japanese letters make the check work on a path that is not plain ASCII.
    const std::filesystem::path game = root / u"Tessal\u00efne \u65e5";
    std::filesystem::create_directories(game / "MOVIES");
    std::filesystem::create_directories(game / "DATA");
    EXPECT_EQ(checkMessage(game), "accepted");
    EXPECT_EQ(checkMessage(game / ""), "accepted"); // a trailing separator

    std::filesystem::create_directories(root / "movies-only" / "MOVIES");
    std::filesystem::create_directories(root / "data-only" / "DATA");
    std::filesystem::create_directories(root / "file-data" / "MOVIES");
    // DATA exists here as a file, so the check has to ask for a folder and not just for the name.
    testing::writeFile(root / "file-data" / "DATA", {'x'});
    testing::writeFile(root / "a-file", {'x'});
    // The list also holds an absent folder, a path below a file, the empty path and a 5000-letter
    // name; these must give the refusal, not a file system error.
    for (const std::filesystem::path& bad :
         {root / "movies-only", root / "data-only", root / "file-data", root / "a-file", root / "absent",
          root / "a-file" / "below", std::filesystem::path(), std::filesystem::path(std::string(5000, 'n'))})
        EXPECT_EQ(checkMessage(bad), refusal) << bad;
}

#ifndef _WIN32 // symbolic links need rights Windows does not give every user
TEST(GameFolderCheck, AFailingStatusQueryIsAFileSystemError) {
    testing::TempFolder root;
    // The link points to itself, so resolving it never reaches a target. The status query fails
    // outright instead of reporting that nothing is there.
    std::filesystem::create_symlink(root / "loop", root / "loop");
    try {
        checkGameFolder(root / "loop");
        ADD_FAILURE() << "a symbolic link loop was taken for a folder";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("filesystem error: status: ", 0), 0u) << error.what();
    }
}
#endif

} // namespace
} // namespace vorn
