// Settings files held open by another program, as Windows locks them.

#include "shared/launcher_settings.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/settings_file_writer.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace vorn {
namespace {

using testing::TempFolder;

// Holds the file open without sharing, as an editor or a backup program might.
class LockedFile {
public:
    // Share mode 0 makes other opens of the path fail for as long as this handle stays open.
    // OPEN_EXISTING creates nothing, so a missing file gives INVALID_HANDLE_VALUE, which locked()
    // reports as false.
    explicit LockedFile(const std::filesystem::path& path)
        : handle_(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~LockedFile() {
        // CreateFileW signals failure with INVALID_HANDLE_VALUE rather than null, so that is the
        // value to test before closing.
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    bool locked() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

TEST(LockedSettingsFile, ReadsAsDefaultsAndIsNotOverwritten) {
    TempFolder folder;
    const auto path = folder / "settings.ini";
    const auto original = authoring::writeSettingsLines({"[Display]", "Width=800", "[Other]", "Name=kept"},
                                                        authoring::SettingsEncoding::Utf16WithBom);
    testing::writeFile(path, original);
    // Shows that the file reads properly while unlocked, so the defaults seen below come from the
    // lock and not from a malformed file.
    ASSERT_EQ(readSettings(path).width, 800);
    {
        // The inner block releases the lock before the bytes are compared; readFile could not open
        // the file while it is held.
        LockedFile lock(path);
        ASSERT_TRUE(lock.locked());
        EXPECT_EQ(readSettings(path), LauncherSettings{});
        LauncherSettings settings;
        settings.width = 1600;
        try {
            writeSettings(path, settings);
            ADD_FAILURE() << "wrote over a locked file";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "cannot save launcher settings");
        }
    }
    EXPECT_EQ(testing::readFile(path), original);
    // A count of one means that no temporary file was left beside settings.ini.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

} // namespace
} // namespace vorn
