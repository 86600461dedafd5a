/*
 * Tests for reading the command line and for starting the game, run against temporary game folders
 * with a fake sound output. Parsing cases call parseCommandLine directly and compare the thrown
 * text or the resulting fields. Start-up cases go through start(), which hands startGame a
 * recording user interface and returns the exit code with the messages shown. Where a start
 * succeeds, the log file is then read back and compared whole, so one extra line in it fails the
 * test.
 */
#include "game/app/startup.hpp"
#include "shared/path_text.hpp"
#include "tests/support/fake_wave_out.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/container_writer.hpp"
#include "tools/authoring/script_assembler.hpp"
#include "tools/authoring/settings_file_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {
namespace {

using testing::TempFolder;

// Keeps messages in the order shown, so a test can also assert that the user saw nothing.
struct RecordingUi final : StartupUi {
    std::vector<std::string> messages;
    void showStartupError(const std::string& message) override { messages.push_back(message); }
};

// Arguments are UTF-16 strings, which lets a path outside ASCII reach startGame unchanged.
std::u16string wide(const std::filesystem::path& path) { return path.u16string(); }

// A game folder whose boot container holds a boot script in record 1.
void writeGameFolder(const TempFolder& game) {
    // The one-byte record 0 is filler that pushes the script to index 1.
    testing::writeFile(game / "DATA" / "BOOTFILE",
                       authoring::writeContainer({{0}, authoring::assembleScript("handler boot()\nendhandler\n")}));
}

struct StartupRun {
    int exitCode;
    std::vector<std::string> messages;
};

// The started game is a local, so it is destroyed before the caller goes on to read the log. The
// messages are copied out because the recorder ends here too.
StartupRun start(const CommandArguments& arguments) {
    RecordingUi ui;
    StartedGame started;
    const int code = startGame(arguments, ui, started, [] {
        return std::make_unique<testing::FakeWaveOut>(std::make_shared<testing::FakeWaveOutControl>());
    });
    return {code, ui.messages};
}

TEST(CommandLine, SwitchShortfallsUseTheirMessages) {
    struct Case {
        CommandArguments arguments;
        const char* message;
    };
    // Related switches share one message, so the text may name a different switch from the one
    // given: --duel-smoke reports --item-drag-smoke. Rows with operands stop short of what is
    // needed, such as two of the three for --checkpoint-prop-smoke, or give a wrong one, such as
    // "draw".
    const Case cases[] = {
        {{u"vorn_game", u"g", u"l", u"--item-drag-smoke"}, "--item-drag-smoke requires a native checkpoint"},
        {{u"vorn_game", u"g", u"l", u"--duel-smoke"}, "--item-drag-smoke requires a native checkpoint"},
        {{u"vorn_game", u"g", u"l", u"--death-new-smoke"},
         "--death-restore-smoke requires death and recovery checkpoints"},
        {{u"vorn_game", u"g", u"l", u"--checkpoint-prop-smoke", u"c", u"p"},
         "--checkpoint-prop-smoke requires checkpoint, prop and expected pose"},
        {{u"vorn_game", u"g", u"l", u"--story-dialogue-smoke", u"1", u"2", u"3"},
         "--story-dialogue-smoke requires checkpoint, action, reply CSV and expected state"},
        {{u"vorn_game", u"g", u"l", u"--fistfight-smoke", u"c", u"draw"},
         "--fistfight-smoke requires checkpoint and win|loss"},
        {{u"vorn_game", u"g", u"l", u"--inventory-pages-smoke", u"c"},
         "--inventory-info-smoke requires checkpoint and expected movie"},
        {{u"vorn_game", u"g", u"l", u"x", u"--settings"}, "--settings requires a file"},
    };
    for (const Case& c : cases) {
        try {
            parseCommandLine(c.arguments);
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

TEST(CommandLine, ModesAndSettingsScan) {
    // The program name alone gives an empty result instead of an exception; start-up turns that
    // into exit code 2.
    EXPECT_FALSE(parseCommandLine({u"vorn_game"}));

    const CommandLine plain = *parseCommandLine({u"vorn_game", u"folder"});
    EXPECT_EQ(plain.logPath, std::filesystem::path("game-window.log"));
    EXPECT_FALSE(plain.verification);

    // "--settings" at index 3 is the settings switch, not a mode; the last file wins.
    const CommandLine settings =
        *parseCommandLine({u"vorn_game", u"folder", u"log", u"--settings", u"a.ini", u"--settings", u"b.ini"});
    EXPECT_FALSE(settings.verification);
    EXPECT_EQ(settings.settingsFiles.back(), std::filesystem::path("b.ini"));

    const CommandLine fist = *parseCommandLine(
        {u"vorn_game", u"folder", u"log", u"--fistfight-smoke", u"save.vornsave", u"loss"});
    EXPECT_TRUE(fist.verification);
    // The mode arguments hold what follows the switch, without the switch itself.
    EXPECT_EQ(fist.modeArguments, (std::vector<std::u16string>{u"save.vornsave", u"loss"}));

    const CommandLine map = *parseCommandLine({u"vorn_game", u"folder", u"log", u"--map-smoke"});
    EXPECT_TRUE(map.mapSmoke && map.verification && !map.helpSmoke);
    // Switches are matched whole and case-sensitively.
    EXPECT_FALSE(parseCommandLine({u"vorn_game", u"f", u"l", u"--SMOKE"})->verification);
}

TEST(Startup, WritesTheSettingsLineToANewLogFolder) {
    TempFolder game, work;
    writeGameFolder(game);
    // Volume=250 is above the range and is logged as 100. Settings the file doesn't name, such as
    // captions, still appear in the line.
    testing::writeFile(work / "settings.ini",
                       authoring::writeSettingsLines({"[Display]", "SmoothScaling=1", "IntegerScaling=1",
                                                      "[Audio]", "Volume=250", "[Game]", "SkipIntro=1"},
                                                     authoring::SettingsEncoding::Utf16WithBom));
    // Two folder levels are missing, so creating only the last one would not be enough.
    const auto log = work / "logs" / "deep" / "game.log";
    // This global outlives a single test; clearing it first proves that the start below set it.
    integerScaling = false;
    const StartupRun run = start({u"vorn_game", wide(game.path()), wide(log), u"--settings", wide(work / "settings.ini")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.messages.empty());
    EXPECT_TRUE(integerScaling);
    const auto bytes = testing::readFile(log);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "launcher settings integer=1 smoothGPU=1 restoration=1 "
              "restorationAlgorithm=multiscale-temporal-v4 deblock=40 chroma=45 detail=15 "
              "multiscale=1 temporal=0 temporalStrength=35 volume=100 captions=0 skipIntro=1\n");
}

TEST(Startup, ExitCodesAndReportedErrors) {
    TempFolder game, empty, work;
    writeGameFolder(game);
    const auto log = wide(work / "game.log");

    // Missing arguments are told apart from a failed start by code 2 and by showing no message.
    EXPECT_EQ(start({u"vorn_game"}).exitCode, 2);
    EXPECT_TRUE(start({u"vorn_game"}).messages.empty());

    const StartupRun missingBoot = start({u"vorn_game", wide(empty.path()), log});
    EXPECT_EQ(missingBoot.exitCode, 1);
    EXPECT_EQ(missingBoot.messages, std::vector<std::string>{"missing game resource: bootfile"});

    // A parsing error takes the same route as a failed start: one message and exit code 1.
    const StartupRun badSwitch = start({u"vorn_game", wide(game.path()), log, u"--checkers-smoke"});
    EXPECT_EQ(badSwitch.exitCode, 1);
    EXPECT_EQ(badSwitch.messages, std::vector<std::string>{"--item-drag-smoke requires a native checkpoint"});

    // A boot file in alt31 is used ahead of the valid one still in DATA, so this and the later
    // writes replace the boot container without touching DATA. With record 0 alone, looking up
    // record 1 fails.
    testing::writeFile(game / "alt31" / "bootfile",
                       authoring::writeContainer(std::vector<std::vector<std::uint8_t>>{{0}}));
    const StartupRun noBootRecord = start({u"vorn_game", wide(game.path()), log});
    EXPECT_EQ(noBootRecord.messages, std::vector<std::string>{"invalid container reference"});

    // A boot record that is no script stops start-up: the boot script is compiled now.
    testing::writeFile(game / "alt31" / "bootfile",
                       authoring::writeContainer(std::vector<std::vector<std::uint8_t>>{{0}, {'b', 'o', 'o', 't'}}));
    EXPECT_EQ(start({u"vorn_game", wide(game.path()), log}).messages,
              std::vector<std::string>{"byte range outside resource"});

    // Three bytes end inside the header, so the failure comes before any record is looked up.
    testing::writeFile(game / "alt31" / "bootfile", {1, 2, 3});
    EXPECT_EQ(start({u"vorn_game", wide(game.path()), log}).messages,
              std::vector<std::string>{"short container header"});
}

TEST(Startup, UnreadableSettingsFileStartsWithDefaults) {
    TempFolder game, work;
    writeGameFolder(game);
    // A folder under the settings file's name exists but can't be read as a file, whatever the
    // user's permissions.
    std::filesystem::create_directories(work / "settings.ini");
    const auto log = work / "game.log";
    const StartupRun run = start({u"vorn_game", wide(game.path()), wide(log), u"--settings", wide(work / "settings.ini")});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.messages.empty());
    const auto bytes = testing::readFile(log);
    // The log must match the line for default settings exactly, so the unreadable file leaves no
    // trace there either.
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), settingsLogLine(LauncherSettings{}) + "\n");
}

TEST(Startup, LogFailuresReachTheUser) {
    TempFolder game, work;
    writeGameFolder(game);
    // A regular file where the log's folder must be made; its name outside ASCII shows in
    // the box as the user wrote it.
    const std::filesystem::path blocker = work / std::filesystem::path(u"Spiel \u00e9");
    testing::writeFile(blocker, {0});
    const StartupRun noFolder = start({u"vorn_game", wide(game.path()), wide(blocker / "logs" / "game.log")});
    EXPECT_EQ(noFolder.exitCode, 1);
    // Stops the test here when nothing was reported, since the next line reads the first message.
    ASSERT_EQ(noFolder.messages.size(), 1u);
    const std::string& message = noFolder.messages[0];
    // Only the start and the end are compared, because the system's wording in between varies.
    EXPECT_EQ(message.rfind("filesystem error: create_directories: ", 0), 0u) << message;
    const std::string shown = " [" + pathToMessageText(blocker / "logs") + "]";
    // The min keeps the subtraction from wrapping below zero. A 10-character message against a
    // 30-character ending gives offset 0, so the comparison fails and prints the message instead
    // of substr throwing.
    EXPECT_EQ(message.substr(message.size() - std::min(message.size(), shown.size())), shown) << message;
    // The é must be the single byte E9, not the two bytes C3 A9 of UTF-8.
    EXPECT_NE(message.find("Spiel \xe9"), std::string::npos) << message;

    // Here the parent folder exists and the log's own name is taken by a folder, so opening the
    // log fails rather than creating its folder.
    std::filesystem::create_directories(work / "taken.log");
    EXPECT_EQ(start({u"vorn_game", wide(game.path()), wide(work / "taken.log")}).messages,
              std::vector<std::string>{"cannot create game report"});
}

} // namespace
} // namespace vorn
