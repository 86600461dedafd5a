/*
 * Builds a resource index over throwaway folder trees and looks files up in it by name. The first
 * two tests write one-byte files, call buildResourceIndex once on the root and then pass names to
 * findResource, comparing the path it returns or the text of its failure. The last test points the
 * build at a folder that does not exist and checks how the failure is worded.
 */
#include "game/host/resource_index.hpp"
#include "shared/path_text.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

using testing::TempFolder;
using testing::writeFile;

// The found path is dropped because callers compare text alone. An exception that is not a
// runtime_error passes through and fails the test.
std::string lookupError(const ResourceIndex& index, const std::string& name) {
    try {
        findResource(index, name);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return "found";
}

TEST(ResourceIndex, IndexesLeafNamesWithAlt31Precedence) {
    TempFolder game;
    writeFile(game / "DATA" / "BootFile", {1});
    writeFile(game / "Patch" / "ALT31" / "BOOTFILE", {2});
    writeFile(game / "MOVIES" / "Intro.MOV", {3});
    writeFile(game / "DATA" / "only" / "deep" / "Stage1.RES", {4});
    std::filesystem::create_directories(game / "empty" / "folder");

    const ResourceIndex index = buildResourceIndex(game.path());
    // Four files give three entries: both BootFile spellings share one lower-case key, and the
    // copy below ALT31 wins it.
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(findResource(index, "bootfile"), game / "Patch" / "ALT31" / "BOOTFILE");
    // Text up to the last colon is ignored, which leaves INTRO.mov, matched without regard to
    // case.
    EXPECT_EQ(findResource(index, "D:\\MB\\MOVIES:INTRO.mov"), game / "MOVIES" / "Intro.MOV");
    EXPECT_EQ(findResource(index, "stage1.res"), game / "DATA" / "only" / "deep" / "Stage1.RES");
    EXPECT_FALSE(index.count("folder"));
}

TEST(ResourceIndex, LookupErrors) {
    TempFolder game;
    writeFile(game / "a.res", {1});
    const ResourceIndex index = buildResourceIndex(game.path());
    EXPECT_EQ(lookupError(index, "DATA/a.res"), "resource must be a leaf filename");
    // After the colon comes data\a.res, which still holds a separator, so it is refused.
    EXPECT_EQ(lookupError(index, "c:data\\a.res"), "resource must be a leaf filename");
    EXPECT_EQ(lookupError(index, "BootFile"), "missing game resource: bootfile");
    EXPECT_EQ(lookupError(index, "x:A.RES"), "found");
}

TEST(ResourceIndex, MissingFolderNamesTheWalkAndShowsTheFolder) {
    TempFolder parent;
    const std::filesystem::path absent = parent / std::filesystem::path(u"Fehlt \u00e9");
    try {
        buildResourceIndex(absent);
        FAIL() << "a missing folder was indexed";
    } catch (const std::filesystem::filesystem_error& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind("filesystem error: recursive_directory_iterator: ", 0), 0u) << message;
        // The folder as the message box shows it (code page 1252), not as UTF-8.
        EXPECT_NE(message.find("Fehlt \xe9]"), std::string::npos) << message;
    }
}

} // namespace
} // namespace vorn
