// The files a verification run leaves beside the settings file.

#include "launcher/launcher_files.hpp"

#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

// Three by two pixels at four bytes each are 24 bytes, which with the 54 header bytes make a file
// of 78.
TEST(LauncherFiles, PreviewBitmapIsTopDown32Bit) {
    const std::vector<std::uint8_t> pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    const std::vector<std::uint8_t> file = previewBitmapFile(3, 2, pixels);
    // Numbers are stored low byte first, so the height of -2 reads FE FF FF FF. In a bitmap a
    // negative height means that the first row stored is the top one.
    const std::vector<std::uint8_t> header = {
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,   // file header: size 3*2*4+54, offset 54
        40, 0, 0, 0, 3, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, // info header: width 3, height -2
        1, 0, 32, 0, 0, 0, 0, 0,                         // one plane, 32 bits, no compression
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(file.size(), 78u);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.begin() + 54), header);
    // The pixels follow unchanged: no row is flipped, and rows of four-byte pixels need no
    // padding.
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin() + 54, file.end()), pixels);

    // This size, 1737654, needs three bytes, which a field filled only in its low byte would get
    // wrong.
    const std::vector<std::uint8_t> big = previewBitmapFile(600, 724, std::vector<std::uint8_t>(600 * 724 * 4));
    EXPECT_EQ(big[2] | big[3] << 8 | big[4] << 16 | big[5] << 24, 600 * 724 * 4 + 54);
    // One byte short of the 24 needed is refused.
    EXPECT_THROW(previewBitmapFile(3, 2, std::vector<std::uint8_t>(23)), std::runtime_error);
}

TEST(LauncherFiles, ErrorLogHoldsTheTextAloneAndReplacesTheOldOne) {
    testing::TempFolder root;
    const std::filesystem::path folder = root / u"new \u00e9" / "Ostrevan";
    // The folder and its parent do not exist yet, so the writer has to create both.
    writeLauncherErrorLog(folder, "a much longer first message");
    // The second text is shorter, so remains of the first would show at its end. The byte E9 must
    // reach the file as it is, not converted to UTF-8.
    writeLauncherErrorLog(folder, "Select a resolution. \xe9");
    const std::vector<std::uint8_t> bytes = testing::readFile(folder / "launcher-error.log");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "Select a resolution. \xe9");
}

TEST(LauncherFiles, FolderThatCannotBeMade) {
    testing::TempFolder root;
    // A file stands where a parent folder is needed, so the failure comes from creating the
    // folder, before any log is opened.
    testing::writeFile(root / "blocker", {'x'});
    try {
        writeLauncherErrorLog(root / "blocker" / "inner", "message");
        ADD_FAILURE() << "wrote below a file";
    } catch (const std::filesystem::filesystem_error& error) {
        EXPECT_EQ(std::string(error.what()).rfind("filesystem error: create_directories: ", 0), 0u) << error.what();
    }
    // Here the folder exists, but a folder already has the output file's name, so it is the write
    // that fails.
    std::filesystem::create_directories(root / "taken" / "launcher-preview.bmp");
    try {
        writeLauncherFile(root / "taken", launcherPreviewName, {1, 2});
        ADD_FAILURE() << "wrote over a folder";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "cannot write launcher-preview.bmp");
    }
}

} // namespace
} // namespace vorn
