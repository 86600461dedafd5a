// Where and when a game may be saved, and that a save replaces the old file only whole.

#include "tests/checkpoint/checkpoint_fixture.hpp"

#ifdef _WIN32
#include <process.h>
#else
#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vorn::testing {
namespace {

TEST(CheckpointSave, RefusedTargetsAndBusyGames) {
    CheckpointGame game;
    const std::filesystem::path folder = game.game.folder();
    std::filesystem::create_directories(folder / "DATA" / "Saves");
    std::filesystem::create_directories(folder.string() + "-saves");
    const std::string outside = "save outside the read-only original game folder";
    const std::string extension = "native saves require the .vornsave extension";
    const struct {
        std::filesystem::path target;
        std::string failure;
    } cases[] = {
        {folder / "slot.vornsave", outside},
        {folder / "DATA" / "Saves" / "slot.vornsave", outside},
        {folder / "DATA" / "Saves" / ".." / "slot.vornsave", outside},
        {std::filesystem::path(folder.string() + "-saves") / "slot.vornsave", "no failure"},
        {game.saves / "SLOT.VORNSAVE", "no failure"},
        {game.saves / "slot.vornsav", extension},
        {game.saves / "slot.txt", extension},
        {game.saves / ".vornsave", extension},
        {game.saves / "slot", extension},
    };
    for (const auto& test : cases) EXPECT_EQ(codedFailureOf([&] { saveGame(game.host(), test.target); }), test.failure) << test.target;
    EXPECT_FALSE(std::filesystem::exists(game.saves / "slot.txt"));
    std::filesystem::remove_all(folder.string() + "-saves");
    EXPECT_NE(codedFailureOf([&] { saveGame(game.host(), game.saves / "none" / "slot.vornsave"); }).find("canonical"),
              std::string::npos);

    const std::filesystem::path path = game.saved();
    game.host().cameraOverride = CameraOverride{};
    EXPECT_EQ(codedFailureOf([&] { saveGame(game.host(), path); }), "finish the current conversation or movement before saving");
    EXPECT_EQ(codedFailureOf([&] { game.host().loadGame(path); }), "finish the current conversation or movement before opening");
}

// The built-ins ask for the path, show a failure to the player and let the script go on.
TEST(CheckpointSave, TheSaveAndOpenCommandsAskForAPathAndReportFailures) {
    CheckpointGame game;
    std::string picked;
    std::vector<std::string> asked;
    std::vector<std::string> boxes;
    GameHost host(game.game.folder(), [&](const GameHost::Media& request) {
        if (request.kind == static_cast<std::int32_t>(MediaKind::Query)) {
            asked.push_back(request.name);
            *request.reply = makeString(picked);
        }
        if (request.kind == static_cast<std::int32_t>(MediaKind::MessageBox)) boxes.push_back(request.name);
    });
    installCheckpoints(host);
    host.call(host.bootContext, "go", {}, "boot", "", false, true);
    const auto run = [&](const std::string& handler, const std::filesystem::path& path) {
        const std::u8string text = path.u8string();
        picked.assign(text.begin(), text.end());
        const std::size_t before = boxes.size();
        host.call(host.bootContext, handler, {}, "boot", "", false, true);
        return boxes.size() == before ? "quiet" : boxes.back();
    };
    const std::filesystem::path slot = game.saves / "slot.vornsave";
    EXPECT_EQ(run("savegame", ""), "quiet");
    EXPECT_FALSE(std::filesystem::exists(slot));
    EXPECT_EQ(run("savegame", slot), "quiet");
    EXPECT_TRUE(std::filesystem::exists(slot));
    EXPECT_EQ(run("savegame", game.saves / "slot.txt"), "Could not save: native saves require the .vornsave extension");
    host.cursorName = "hand";
    EXPECT_EQ(run("opengame", slot), "quiet");
    EXPECT_EQ(host.cursorName, "arrow");
    EXPECT_EQ(run("opengame", game.saves / "gone.vornsave").rfind("Could not open: filesystem error: file_size", 0), 0u);
    EXPECT_EQ(asked, (std::vector<std::string>{"save-path", "save-path", "save-path", "load-path", "load-path"}));
}

TEST(CheckpointSave, AFailedSaveLeavesTheOldFileAsItWas) {
    CheckpointGame game;
    const std::filesystem::path path = game.saved();
    const std::vector<std::uint8_t> old = fileBytes(path);
    game.host().cursorName = "hand";
    // Something else holds the temporary file's name (a folder that cannot be removed).
    std::filesystem::path blocked = path;
    blocked += ".tmp." + std::to_string(
#ifdef _WIN32
                             static_cast<unsigned long>(_getpid())
#else
                             static_cast<unsigned long>(::getpid())
#endif
                         );
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_EQ(codedFailureOf([&] { saveGame(game.host(), path); }), "could not write checkpoint");
    EXPECT_EQ(fileBytes(path), old);
    std::filesystem::remove_all(blocked);
    EXPECT_EQ(codedFailureOf([&] { saveGame(game.host(), path); }), "no failure");
    EXPECT_NE(fileBytes(path), old);
    EXPECT_FALSE(std::filesystem::exists(blocked));
}

#ifndef _WIN32
TEST(CheckpointSave, AReadOnlyFolderKeepsTheOldFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
    CheckpointGame game;
    const std::filesystem::path path = game.saved();
    const std::vector<std::uint8_t> old = fileBytes(path);
    game.host().cursorName = "hand";
    ::chmod(game.saves.path().c_str(), 0555);
    const std::string failure = codedFailureOf([&] { saveGame(game.host(), path); });
    ::chmod(game.saves.path().c_str(), 0755);
    EXPECT_EQ(failure, "could not write checkpoint");
    EXPECT_EQ(fileBytes(path), old);
}

// A disk that fills up while the checkpoint is written: a child whose files may not grow past
// a few bytes (the superuser too) saves over the old file.
TEST(CheckpointSave, AFullDiskKeepsTheOldFile) {
    CheckpointGame game;
    const std::filesystem::path path = game.saved();
    const std::vector<std::uint8_t> old = fileBytes(path);
    ASSERT_GT(old.size(), 64u);
    game.host().cursorName = "hand";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{40, 40};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
        const std::string failure = codedFailureOf([&] { saveGame(game.host(), path); });
        ::_exit(failure == "could not write checkpoint" ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not fail with \"could not write checkpoint\"";
    EXPECT_EQ(fileBytes(path), old);
    std::filesystem::path temporary = path;
    temporary += ".tmp." + std::to_string(child);
    EXPECT_FALSE(std::filesystem::exists(temporary));
}

// A save killed at any moment leaves the old checkpoint or the new one, whole.
TEST(CheckpointSave, ASaveKilledAtARandomMomentLeavesOneWholeFile) {
    CheckpointGame game;
    const std::filesystem::path path = game.saved();
    const std::vector<std::uint8_t> old = fileBytes(path);
    game.host().cursorName = "hand";
    const std::vector<std::uint8_t> fresh = stateOf(game.host());
    // A child that says when it starts saving, so the time a new process takes to get going
    // does not eat into the spread of the kills.
    const auto startSavingChild = [&]() -> pid_t {
        int ready[2];
        if (::pipe(ready) != 0) return -1;
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            const char signal = 's';
            if (::write(ready[1], &signal, 1) != 1) ::_exit(2);
            try {
                saveGame(game.host(), path);
            } catch (...) {
                ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        char signal = 0;
        const bool started = child > 0 && ::read(ready[0], &signal, 1) == 1;
        ::close(ready[0]);
        return started ? child : -1;
    };
    // Kills are spread over twice the time a child takes to save at first (its first writes
    // to memory it shares with this process are slower than a save here), so some land
    // before the replacement and some after it.
    long long saveMicroseconds = 1;
    for (int i = 0; i < 5; ++i) {
        writeFile(path, old);
        const pid_t child = startSavingChild();
        ASSERT_GT(child, 0);
        const auto started = std::chrono::steady_clock::now();
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        saveMicroseconds = std::max<long long>(saveMicroseconds, took.count());
    }
    // A busy machine can slow the children so that every kill of a round lands on the same
    // side of the replacement; the spread then widens (no new file yet) or narrows (no old
    // one), for up to four more rounds.
    std::mt19937 random(1217);
    long long spreadMicroseconds = 2 * saveMicroseconds;
    int oldSeen = 0;
    int freshSeen = 0;
    for (int attempt = 0; attempt < 100 || ((oldSeen == 0 || freshSeen == 0) && attempt < 200); ++attempt) {
        if (attempt >= 100 && attempt % 25 == 0) {
            if (freshSeen == 0) spreadMicroseconds *= 2;
            if (oldSeen == 0) spreadMicroseconds = std::max<long long>(1, spreadMicroseconds / 2);
        }
        writeFile(path, old);
        const pid_t child = startSavingChild();
        ASSERT_GT(child, 0);
        ::usleep(static_cast<useconds_t>(random() % static_cast<unsigned long long>(spreadMicroseconds)));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        const std::vector<std::uint8_t> now = fileBytes(path);
        ASSERT_TRUE(now == old || now == fresh) << "attempt " << attempt << ": " << now.size() << " bytes";
        (now == old ? oldSeen : freshSeen) += 1;
        auto opened = game.makeHost();
        EXPECT_EQ(codedFailureOf([&] { opened->host->loadGame(path); }), "no failure");
        std::filesystem::path temporary = path;
        temporary += ".tmp." + std::to_string(child);
        std::filesystem::remove(temporary);
    }
    // The kills must have come both before and after the replacement for the test to mean anything.
    EXPECT_GT(oldSeen, 0);
    EXPECT_GT(freshSeen, 0);
}
#endif

} // namespace
} // namespace vorn::testing
