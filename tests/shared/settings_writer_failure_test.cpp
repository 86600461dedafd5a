// What a failed settings write leaves behind: the old file exactly as it was, no temporary
// file, and the message naming what went wrong.

#include "shared/file_operations.hpp"
#include "shared/file_system_error.hpp"
#include "shared/ini_document.hpp"
#include "shared/launcher_settings.hpp"
#include "shared/path_text.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/settings_file_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// Each value except None selects the one step that FaultyFileOperations makes fail; None lets them
// all through to the real operations.
enum class Fault { None, Exists, CreateTemporary, Write, Flush, Close, Replace };

const char* faultName(Fault fault) {
    switch (fault) {
    case Fault::None: return "none";
    case Fault::Exists: return "exists";
    case Fault::CreateTemporary: return "create temporary";
    case Fault::Write: return "write";
    case Fault::Flush: return "flush";
    case Fault::Close: return "close";
    case Fault::Replace: return "replace";
    }
    // Reached only by a value outside the enumerators. With no default in the switch, compilers
    // can warn when a new Fault has no name here.
    return "?";
}

// The real file steps with one of them failing, as a full disk, a pulled drive or a target
// held open by another program would make it fail.
class FaultyFileOperations final : public FileOperations {
public:
    explicit FaultyFileOperations(Fault fault) : fault_(fault) {}

    // The error code is what tells a failed query from a missing file, since both return false.
    bool exists(const fs::path& path, std::error_code& error) override {
        if (fault_ != Fault::Exists) return FileOperations::exists(path, error);
        error = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    // The fault is tested first, so the real call is skipped and no temporary file comes into
    // being.
    bool createTemporary(const fs::path& path) override {
        return fault_ != Fault::CreateTemporary && FileOperations::createTemporary(path);
    }
    bool writeTemporary(const std::vector<std::uint8_t>& bytes) override {
        if (fault_ != Fault::Write) return FileOperations::writeTemporary(bytes);
        // Half the text reaches the file before the disk is full.
        const auto half = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2);
        // The result of the real write is ignored because this step reports failure either way.
        // The half rounds down: 101 bytes would leave 50 in the temporary file.
        FileOperations::writeTemporary(std::vector<std::uint8_t>(bytes.begin(), half));
        return false;
    }
    // Here the real step runs before the fault is applied, so the data is flushed and still
    // reported as failed. In closeTemporary the same order means the file really is closed when
    // the failure is reported.
    bool flushTemporary() override { return FileOperations::flushTemporary() && fault_ != Fault::Flush; }
    bool closeTemporary() override { return FileOperations::closeTemporary() && fault_ != Fault::Close; }
    // On a fault the real replace never runs: the target is untouched and a finished temporary
    // file is still there for the writer to remove.
    bool replace(const fs::path& temporary, const fs::path& target) override {
        return fault_ != Fault::Replace && FileOperations::replace(temporary, target);
    }

private:
    Fault fault_;
};

// Lists direct entries only, by bare name. Directory iteration has no fixed order, hence the sort.
// A folder that does not exist throws instead of giving an empty list.
std::vector<std::string> folderEntries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Turns the outcome into one string, "written" when nothing was thrown, so a single comparison
// covers both success and the exact error text.
std::string writeError(const fs::path& path, const LauncherSettings& settings, FileOperations& files) {
    try {
        writeSettings(path, settings, files);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "written";
}

// The root holds a non-ASCII letter, so reading the settings back also checks that the text
// encoding survives the round trip.
LauncherSettings changedSettings() {
    LauncherSettings settings;
    settings.width = 1600;
    settings.root = u"D:\\Spiel \u00e9";
    return settings;
}

TEST(SettingsWriterFailure, FailedStepLeavesTheOldFileWholeAndNoTemporary) {
    const std::vector<std::uint8_t> original = authoring::writeSettingsLines(
        {"[Other]", "Name=kept", "[Display]", "Width=800", "[Game]", "Root=C:\\old"},
        authoring::SettingsEncoding::Utf16WithBom);
    // Exists is not in this list because its failure carries a different message, checked in
    // FolderFailuresNameTheOperation. Each round gets a fresh folder, so leftovers of one fault
    // cannot affect the next.
    for (Fault fault : {Fault::CreateTemporary, Fault::Write, Fault::Flush, Fault::Close, Fault::Replace}) {
        TempFolder folder;
        const fs::path path = folder / "settings.ini";
        testing::writeFile(path, original);
        FaultyFileOperations files(fault);
        EXPECT_EQ(writeError(path, changedSettings(), files), "cannot save launcher settings") << faultName(fault);
        EXPECT_EQ(testing::readFile(path), original) << faultName(fault);
        EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"settings.ini"}) << faultName(fault);
    }

    // Without a fault the same write goes through and keeps the other section.
    TempFolder folder;
    const fs::path path = folder / "settings.ini";
    testing::writeFile(path, original);
    FaultyFileOperations files(Fault::None);
    EXPECT_EQ(writeError(path, changedSettings(), files), "written");
    EXPECT_EQ(readSettings(path), changedSettings());
    // LauncherSettings is compared above; the unrelated section has to be looked up in the parsed
    // document itself.
    EXPECT_EQ(IniDocument::parse(testing::readFile(path)).value(u"Other", u"Name"), u"kept");
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"settings.ini"});
}

TEST(SettingsWriterFailure, NewFileIsEitherCompleteOrAbsent) {
    struct Case {
        Fault fault;
        const char* message;
    };
    // With no earlier file, failing to create or replace says "cannot create", while write, flush
    // and close still say "cannot save". With an existing file, all five say "cannot save".
    const Case cases[] = {
        {Fault::CreateTemporary, "cannot create launcher settings"},
        {Fault::Write, "cannot save launcher settings"},
        {Fault::Flush, "cannot save launcher settings"},
        {Fault::Close, "cannot save launcher settings"},
        {Fault::Replace, "cannot create launcher settings"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const fs::path path = folder / "Ostrevan" / "settings.ini";
        FaultyFileOperations files(c.fault);
        EXPECT_EQ(writeError(path, changedSettings(), files), c.message) << faultName(c.fault);
        // The Ostrevan folder is made by the writer and stays after the failure; listing it would
        // throw if it were missing.
        EXPECT_TRUE(folderEntries(folder / "Ostrevan").empty()) << faultName(c.fault);
    }
}

TEST(SettingsWriterFailure, UnreadableFileIsLeftAlone) {
    // A folder where the file should be: its contents cannot be kept, so nothing is written.
    TempFolder folder;
    const fs::path path = folder / "settings.ini";
    testing::writeFile(path / "inside.txt", {1, 2, 3});
    // Plain operations, so the failure comes from the folder in the way and not from an injected
    // fault.
    FileOperations files;
    EXPECT_EQ(writeError(path, changedSettings(), files), "cannot save launcher settings");
    EXPECT_EQ(testing::readFile(path / "inside.txt"), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(folderEntries(folder.path()), std::vector<std::string>{"settings.ini"});
}

// The error is a filesystem_error whose message names the operation and shows the path as
// code page 1252 text, the way the message box shows it.
void expectFileSystemError(const fs::path& path, FileOperations& files, const std::string& operation,
                           const fs::path& named) {
    try {
        writeSettings(path, LauncherSettings{}, files);
        ADD_FAILURE() << operation << " did not fail";
    } catch (const std::filesystem::filesystem_error& error) {
        const std::string message = error.what();
        // rfind with position 0 matches only at the start, making this a prefix test. The system's
        // own error text between prefix and path varies by platform and is left unchecked.
        EXPECT_EQ(message.rfind("filesystem error: " + operation + ": ", 0), 0u) << message;
        const std::string shown = " [" + pathToMessageText(named) + "]";
        // The size comparison comes first because the subtraction is unsigned and would wrap
        // around for a message shorter than the expected ending.
        EXPECT_TRUE(message.size() > shown.size() && message.compare(message.size() - shown.size(), shown.size(), shown) == 0)
            << message;
    }
}

TEST(SettingsWriterFailure, FolderFailuresNameTheOperation) {
    TempFolder folder;
    // A regular file where a folder must be made.
    const fs::path blocker = folder / fs::path(u"Spiel \u00e9");
    testing::writeFile(blocker, {0});
    FileOperations files;
    // The error names the folder that could not be made, not the settings file inside it.
    expectFileSystemError(blocker / "Ostrevan" / "settings.ini", files, "create_directories", blocker / "Ostrevan");
    EXPECT_NE(pathToMessageText(blocker).find("Spiel \xe9"), std::string::npos);

    FaultyFileOperations failingQuery(Fault::Exists);
    // The parent folder already exists here, so the write gets past create_directories and reaches
    // the failing query.
    expectFileSystemError(folder / "settings.ini", failingQuery, "exists", folder / "settings.ini");
    EXPECT_FALSE(fs::exists(folder / "settings.ini"));

#ifndef _WIN32
    // A link that points at itself makes the query itself fail.
    fs::create_symlink("loop", folder / "loop");
    expectFileSystemError(folder / "loop" / "settings.ini", files, "create_directories", folder / "loop");
    fs::create_directories(folder / "real");
    fs::create_symlink("self", folder / "real" / "self");
    // The looping link is now the settings file itself inside a real folder, so the failure moves
    // from create_directories to exists.
    expectFileSystemError(folder / "real" / "self" , files, "exists", folder / "real" / "self");
#endif
}

} // namespace
} // namespace vorn
