// The game program's command line as the launcher writes it, read back by the game's own
// parser after the platform's argument splitting.

#include "launcher/game_command_line.hpp"

#include "game/app/command_line.hpp"
#include "shared/environment.hpp"
#include "shared/path_text.hpp"
#include "tests/launcher/windows_argument_split.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

#ifdef _WIN32
// Paths that go through std::filesystem need the platform's own separator, or the settings file's
// parent folder could not be found on a POSIX system. Game folders are passed as plain text and
// keep their backslashes on both platforms.
const std::u16string separator = u"\\";
#else
const std::u16string separator = u"/";
#endif

TEST(GameCommandLine, QuotingDoublesOnlyTrailingBackslashes) {
    EXPECT_EQ(quoteArgument(u"C:\\Games\\Vorn"), u"\"C:\\Games\\Vorn\"");
    EXPECT_EQ(quoteArgument(u"C:\\Games\\Vorn\\"), u"\"C:\\Games\\Vorn\\\\\"");
    EXPECT_EQ(quoteArgument(u"D:\\"), u"\"D:\\\\\"");
    EXPECT_EQ(quoteArgument(u"\\\\server\\share\\\\"), u"\"\\\\server\\share\\\\\\\\\"");
    EXPECT_EQ(quoteArgument(u""), u"\"\"");
    EXPECT_EQ(quoteArgument(u"a\\b c"), u"\"a\\b c\"");
    // A quote inside the argument is refused wherever it stands, also after a backslash, rather
    // than escaped.
    for (const std::u16string& bad : {std::u16string(u"C:\\a\"b"), std::u16string(u"\""), std::u16string(u"x\\\"")}) {
        try {
            quoteArgument(bad);
            ADD_FAILURE() << "a quote was let through";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "invalid path");
        }
    }
}

TEST(GameCommandLine, ExactText) {
    const std::u16string settingsFolder = u"C:" + separator + u"Users" + separator + u"Zo\u00eb";
    // The start holds no log path: the expected game-window.log is derived from the folder of the
    // settings file.
    GameStart start{pathFromNative(u"C:" + separator + u"Vorn" + separator + u"vorn_game.exe"), u"D:\\Tessaline\\",
                    pathFromNative(settingsFolder + separator + u"settings.ini"), false};
    EXPECT_EQ(gameCommandLine(start), u"\"C:" + separator + u"Vorn" + separator + u"vorn_game.exe\" \"D:\\Tessaline\\\\\" \"" +
                                          settingsFolder + separator + u"game-window.log\" --settings \"" +
                                          settingsFolder + separator + u"settings.ini\"");
    // Verification adds one switch, placed after the two positional arguments and before
    // --settings.
    start.verification = true;
    EXPECT_EQ(gameCommandLine(start), u"\"C:" + separator + u"Vorn" + separator + u"vorn_game.exe\" \"D:\\Tessaline\\\\\" \"" +
                                          settingsFolder + separator + u"game-window.log\" --smoke --settings \"" +
                                          settingsFolder + separator + u"settings.ini\"");
}

// Each folder goes the full way: gameCommandLine quotes and joins, splitWindowsCommandLine undoes
// the quoting, and parseCommandLine gives the parts their meaning. A mistake in quoting would
// shift or merge arguments and show up in the count.
TEST(GameCommandLine, TheGameReadsBackWhatTheLauncherWrote) {
    const std::u16string folders[] = {
        u"C:\\Games\\Vorn",
        u"C:\\Program Files (x86)\\Vorn Tessaline",
        u"D:\\Spiele\\Tessal\u00efne \u65e5\u672c\\",   // non-ASCII, trailing backslash
        u"E:\\",
        u"\\\\server\\share with blanks\\\\",              // two trailing backslashes
        u"F:\\odd\\\\inner\\ \\end",
        u"--settings",                                     // a folder named like a switch stays a folder
        u"",
    };
    const std::u16string base = u"C:" + separator + u"Users" + separator + u"J\u00fcrgen M" + separator + u"Ostrevan";
    for (bool verification : {false, true}) {
        for (const std::u16string& folder : folders) {
            const GameStart start{pathFromNative(u"C:" + separator + u"Vorn \u00e9" + separator + u"vorn_game.exe"),
                                  folder, pathFromNative(base + separator + u"settings.ini"), verification};
            const std::vector<std::u16string> arguments = testing::splitWindowsCommandLine(gameCommandLine(start));
            // Program, folder, log, --settings and its file make five, and --smoke makes six. The
            // assertion stops the test before the elements are indexed.
            ASSERT_EQ(arguments.size(), verification ? 6u : 5u);
            EXPECT_EQ(arguments[0], pathToUtf16(start.gameProgram));
            // The folder is compared as raw text first, so a lost or doubled trailing backslash is
            // seen before the path conversion could hide it.
            EXPECT_EQ(arguments[1], folder);
            const std::optional<CommandLine> parsed = parseCommandLine(arguments);
            // Parsing may give no result, and the lines below dereference it.
            ASSERT_TRUE(parsed);
            EXPECT_EQ(parsed->gameFolder, pathFromNative(folder));
            EXPECT_EQ(parsed->logPath, pathFromNative(base + separator + u"game-window.log"));
            EXPECT_EQ(parsed->verification, verification);
            EXPECT_EQ(parsed->modeSwitch, verification ? u"--smoke" : u"");
            ASSERT_EQ(parsed->settingsFiles.size(), 1u);
            EXPECT_EQ(parsed->settingsFiles[0], start.settingsFile);
        }
    }
}

// Only the file name is replaced; the parent folder, blank included, is kept.
TEST(GameCommandLine, LogBesideTheSettingsFile) {
    EXPECT_EQ(gameLogPath(pathFromNative(u"a" + separator + u"b c" + separator + u"settings.ini")),
              pathFromNative(u"a" + separator + u"b c" + separator + u"game-window.log"));
}

} // namespace
} // namespace vorn
