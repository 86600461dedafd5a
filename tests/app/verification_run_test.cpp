#include "game/app/verification_run.hpp"
#include "game/checkpoint/checkpoint_file.hpp"
#include "tests/support/fake_wave_out.hpp"
#include "tests/support/failure_message.hpp"
#include "tests/support/fixture_game.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace vorn {
namespace {

using testing::FixtureGame;
using testing::TempFolder;

struct QuietWindow final : ApplicationWindow {
    bool closed = false;
    void invalidate() override {}
    void postClose() override { closed = true; }
    void setCaption(const std::string&) override {}
    bool messageBox(const std::string&, bool, bool) override { return false; }
    void selectCursor(const std::string&) override {}
    std::string pickCheckpointPath(bool) override { return {}; }
    void removeQueuedInput() override {}
    MovieOutcome playMovie(const std::filesystem::path&, std::uint8_t, bool) override { return {}; }
    void captureMouse(bool) override {}
    void toggleFullscreen() override {}
};

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// The game window of a fixture game in a verification run: the application on a clock the
// test turns, a window that only notes its closing, and captures of a plain picture.
struct WindowRun {
    std::int64_t now = 0;
    QuietWindow window;
    std::unique_ptr<Application> app;
    int captures = 0;

    explicit WindowRun(const CommandLine& config) {
        app = std::make_unique<Application>(
            config, std::make_unique<testing::FakeWaveOut>(std::make_shared<testing::FakeWaveOutControl>()),
            [this] { return now; });
        app->attachWindow(window);
        app->setClientSize(1024, 768);
    }

    VerificationHooks hooks() {
        return {[this] {
                    ++captures;
                    return std::vector<std::uint32_t>(512 * 384, 0x00336699u);
                },
                [] { return std::uint64_t{7}; }, [this] { window.postClose(); }};
    }

    // Timer ticks until the window closes or 20 seconds pass.
    void play(VerificationRun& run) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!window.closed && std::chrono::steady_clock::now() < deadline) {
            now += 16'000'000;
            app->update();
            run.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string logText() {
        app->log().flush();
        std::ifstream in(logPath);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path logPath;
};

CommandLine verificationConfig(const FixtureGame& game, const std::filesystem::path& log) {
    CommandLine config;
    config.gameFolder = game.folder();
    config.logPath = log;
    config.verification = true;
    return config;
}

VerificationPlan stepsOnly(const std::string& text) {
    VerificationPlan plan;
    plan.steps = parseReplaySteps(text);
    return plan;
}

TEST(ReplaySteps, RunnerWordsAndTheirLimits) {
    const std::vector<ReplayStep> steps =
        parseReplaySteps("# a note\n\ntick 5\nmousedown 511 383\r\nkey 13\nchoose 1\nanswer save-path s:a.vornsave\n"
                         "render shot.png\n");
    ASSERT_EQ(steps.size(), 6u);
    EXPECT_EQ(steps[0].number, 5);
    EXPECT_EQ(steps[1].x, 511);
    EXPECT_EQ(steps[1].y, 383);
    EXPECT_EQ(steps[3].kind, ReplayStep::Choose);
    const std::pair<const char*, const char*> bad[] = {
        {"mousedown 512 0", "replay step not understood: mousedown 512 0"},
        {"tick -1", "replay step not understood: tick -1"},
        {"answer pointer i:3", "replay step not understood: answer pointer i:3"},
        {"jump", "replay step not understood: jump"},
        {"call boot go", "replay step not available in the game window: call"},
    };
    for (const auto& entry : bad)
        EXPECT_EQ(testing::failureOf([&entry] { parseReplaySteps(entry.first); }), entry.second);
}

// What each run does with this game folder, from the command line as the launcher or a
// checking script passes it.
TEST(VerificationRun, PlansFollowTheSwitchAndItsArguments) {
    TempFolder folder;
    testing::writeFile(folder / "walk.steps", {'k', 'e', 'y', ' ', '6', '5', '\n'});
    const std::u16string steps = folder.path().u16string() + u"/walk.steps";
    const struct {
        CommandArguments arguments;
        bool checkpoint;
        std::size_t steps;
        std::optional<std::string> refusal;
    } cases[] = {
        {{u"vorn_game", u"game", u"g.log"}, false, 0, std::nullopt},
        {{u"vorn_game", u"game", u"g.log", u"--smoke"}, false, 0, std::nullopt},
        {{u"vorn_game", u"game", u"g.log", u"--replay-smoke", steps}, false, 1, std::nullopt},
        {{u"vorn_game", u"game", u"g.log", u"--full-startup-smoke"}, false, 0, std::nullopt},
        {{u"vorn_game", u"game", u"g.log", u"--map-smoke"}, false, 0,
         "--map-smoke needs the original game's scenes and cannot check this game folder"},
        {{u"vorn_game", u"game", u"g.log", u"--mouse-idle-smoke"}, false, 0,
         "--mouse-idle-smoke needs the original game's scenes and cannot check this game folder"},
        {{u"vorn_game", u"game", u"g.log", u"--checkpoint-smoke", u"a.vornsave"}, true, 3, std::nullopt},
        {{u"vorn_game", u"game", u"g.log", u"--fistfight-smoke", u"a.vornsave", u"win"}, true, 0,
         "--fistfight-smoke needs the original game's scenes and cannot check this game folder"},
    };
    for (const auto& run : cases) {
        const std::optional<CommandLine> commandLine = parseCommandLine(run.arguments);
        ASSERT_TRUE(commandLine.has_value());
        const VerificationPlan plan = planVerification(*commandLine);
        EXPECT_EQ(plan.checkpoint == std::filesystem::path("a.vornsave"), run.checkpoint);
        EXPECT_EQ(plan.steps.size(), run.steps);
        EXPECT_EQ(plan.refusal, run.refusal);
    }
    // The checkpoint run plays, saves beside the log and opens what it saved.
    const VerificationPlan roundTrip =
        planVerification(*parseCommandLine({u"vorn_game", u"game", u"out/g.log", u"--checkpoint-smoke", u"a.vornsave"}));
    ASSERT_EQ(roundTrip.steps.size(), 3u);
    EXPECT_EQ(roundTrip.steps[0].number, 180);
    EXPECT_EQ(roundTrip.steps[1].words, (std::vector<std::string>{"save", "out/g.vornsave"}));
    EXPECT_EQ(roundTrip.steps[2].words, (std::vector<std::string>{"open", "out/g.vornsave"}));
    EXPECT_TRUE(roundTrip.steps[2].sameStateAsFile);
    EXPECT_EQ(testing::failureOf([] {
                  planVerification(*parseCommandLine({u"vorn_game", u"game", u"g.log", u"--replay-smoke", u"gone.steps"}));
              }),
              "cannot read replay steps");
}

TEST(VerificationRun, StepsThenCaptureAndPassLine) {
    FixtureGame game;
    game.boot("handler boot()\nglobal where\nwhere = \"\"\nendhandler\n"
              "handler mousedown(p)\nglobal where\nwhere = where & \"click \"\nendhandler\n"
              "handler keydown(k)\nglobal where\nwhere = where & k & \" \"\nendhandler\n");
    const std::filesystem::path log = game.folder() / "run" / "smoke.log";
    WindowRun window(verificationConfig(game, log));
    window.logPath = log;
    VerificationRun run(*window.app, "replay-smoke", stepsOnly("mousedown 10 300\nkey 65\nrender first.png\n"), log,
                        window.hooks());
    run.start();
    window.play(run);
    ASSERT_TRUE(window.window.closed);
    EXPECT_TRUE(run.passed());
    EXPECT_EQ(window.app->host().vm.global("where").text, "click A ");
    EXPECT_EQ(window.captures, 2);
    EXPECT_TRUE(std::filesystem::exists(log.parent_path() / "first.png"));
    EXPECT_TRUE(std::filesystem::exists(log.parent_path() / "smoke.png"));
    const std::string text = window.logText();
    // Idle steps run between the steps too, so the script count is not fixed.
    EXPECT_NE(text.find("PASS replay-smoke frames=7 media=0 scripts="), std::string::npos) << text;
    EXPECT_NE(text.find(" steps=3 captures=2\n"), std::string::npos) << text;
}

// A game that moves its world from the idle handler always has script work under way: the
// run's steps must still go in, and a movie that waits for a click takes the next mousedown.
TEST(VerificationRun, StepsRunBesideTheIdleStepAndMoviesTakeTheirClicks) {
    FixtureGame game;
    game.boot("handler boot()\nglobal where\nwhere = \"\"\nendhandler\n"
              "handler idle()\n@delay(6)\nendhandler\n"
              "handler mousedown(p)\nglobal where\nwhere = where & \"click \"\nendhandler\n");
    const std::filesystem::path log = game.folder() / "run" / "idle.log";
    WindowRun window(verificationConfig(game, log));
    VerificationRun run(*window.app, "replay-smoke", stepsOnly("mousedown 100 50\ntick 2\nmousedown 10 300\n"), log,
                        window.hooks());
    // The movie's click uses up the first step; a tick step is no click.
    const std::optional<GamePoint> click = run.movieClick();
    ASSERT_TRUE(click.has_value());
    EXPECT_EQ(click->x, 100);
    EXPECT_EQ(click->y, 50);
    EXPECT_FALSE(run.movieClick().has_value());
    run.start();
    window.play(run);
    ASSERT_TRUE(window.window.closed) << window.app->lastError();
    EXPECT_TRUE(run.passed());
    EXPECT_EQ(window.app->host().vm.global("where").text, "click ");

    // A movie that waits with no step to click it fails the run instead of hanging it.
    window.window.closed = false;
    VerificationRun waiting(*window.app, "smoke", {}, log, window.hooks());
    for (std::uint32_t poll = 0; poll < VerificationRun::stallTicks * 2 && !window.app->failed(); ++poll)
        EXPECT_FALSE(waiting.movieClick().has_value());
    EXPECT_TRUE(window.app->failed());
    EXPECT_EQ(window.app->lastError(), "smoke run: a movie waits for a click and no step gives one");
    EXPECT_TRUE(window.window.closed);
}

// A game that ends itself: after its last step the run passes; before it, the run fails.
TEST(VerificationRun, AGameThatQuitsPassesOnlyAfterItsLastStep) {
    const struct {
        const char* steps;
        bool passes;
        const char* error;
    } cases[] = {
        {"tick 2\nmousedown 10 10\n", true, ""},
        {"mousedown 10 10\ntick 5\n", false, "replay-smoke run: the game ended before step 2 of 2"},
    };
    for (const auto& test : cases) {
        FixtureGame game;
        game.boot("handler boot()\nendhandler\nhandler mousedown(p)\n@quit()\nendhandler\n");
        const std::filesystem::path log = game.folder() / "quit.log";
        WindowRun window(verificationConfig(game, log));
        VerificationRun run(*window.app, "replay-smoke", stepsOnly(test.steps), log, window.hooks());
        run.start();
        window.play(run);
        ASSERT_TRUE(window.window.closed) << test.steps;
        // However soon the quitting script returns, no step goes in once the quit was asked.
        for (int poll = 0; poll < 2000 && window.app->busy(); ++poll) {
            window.app->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(window.app->busy());
        run.tick();
        EXPECT_FALSE(run.passed()) << "the quit alone closes the window";
        run.windowClosed();
        EXPECT_EQ(run.passed(), test.passes) << test.steps;
        EXPECT_EQ(window.app->lastError(), test.error);
    }
}

// The checkpoint runs: the checkpoint is opened in place of the boot (the boot handler never
// runs), played, saved beside the log and opened again, and the opened game must save to the
// bytes it was opened from. A run for the original game's scenes opens its checkpoint first,
// so a bad file is reported as such, and then says why it cannot go on.
class CheckpointRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        game.boot("handler boot()\nglobal where\nglobal booted\nwhere = \"\"\nbooted = \"yes\"\nendhandler\n"
                  "handler keydown(k)\nglobal where\nwhere = where & k\nendhandler\n"
                  // The idle step never rests, as a game that moves its world from it.
                  "handler idle()\n@delay(6)\nendhandler\n");
        // A game with some history, saved by a replay run's own save step.
        const std::filesystem::path log = runs / "first.log";
        WindowRun window(verificationConfig(game, log));
        VerificationRun run(*window.app, "replay-smoke", stepsOnly("key 65\nkey 66\nsave " + utf8(saved) + "\n"), log,
                            window.hooks());
        run.start();
        window.play(run);
        ASSERT_TRUE(run.passed()) << window.app->lastError();
        ASSERT_TRUE(std::filesystem::exists(saved));
    }

    // A checkpoint run of `switchName` on `checkpoint` (its last argument "win" where needed).
    struct Outcome {
        bool passed = false;
        std::string error, where, booted, log;
    };
    Outcome checkpointRun(const std::u16string& switchName, const std::filesystem::path& checkpoint,
                          std::optional<VerificationPlan> plan = std::nullopt) {
        CommandArguments arguments{u"vorn_game", game.folder().u16string(), (runs / "cp.log").u16string(), switchName,
                                   checkpoint.u16string()};
        if (switchName == u"--fistfight-smoke") arguments.push_back(u"win");
        const CommandLine config = *parseCommandLine(arguments);
        WindowRun window(config);
        window.logPath = config.logPath;
        VerificationRun run(*window.app, "run", plan ? *plan : planVerification(config), config.logPath,
                            window.hooks());
        run.start();
        window.play(run);
        EXPECT_TRUE(window.window.closed);
        const ScriptVM& vm = window.app->host().vm;
        const auto text = [&vm](const char* name) { return vm.hasGlobal(name) ? vm.global(name).text : "-"; };
        return {run.passed(), window.app->lastError(), text("where"), text("booted"), window.logText()};
    }

    FixtureGame game;
    TempFolder runs;
    std::filesystem::path saved = runs / "history.vornsave";
};

TEST_F(CheckpointRunTest, TheCheckpointRunOpensPlaysSavesAndOpensAgain) {
    const Outcome outcome = checkpointRun(u"--checkpoint-smoke", saved);
    EXPECT_TRUE(outcome.passed) << outcome.error;
    EXPECT_EQ(outcome.where, "AB");
    EXPECT_EQ(outcome.booted, "yes");
    EXPECT_NE(outcome.log.find(" steps=3 captures=1\n"), std::string::npos) << outcome.log;
    EXPECT_TRUE(std::filesystem::exists(runs / "cp.vornsave"));
    EXPECT_TRUE(std::filesystem::exists(runs / "cp.png"));
}

TEST_F(CheckpointRunTest, BadCheckpointsAndOriginalSceneRunsFail) {
    std::vector<std::uint8_t> damaged = testing::readFile(saved);
    damaged.back() ^= 0x40;
    testing::writeFile(runs / "damaged.vornsave", damaged);
    const struct {
        std::u16string switchName;
        std::filesystem::path checkpoint;
        const char* error;
        const char* where;
    } cases[] = {
        {u"--checkpoint-smoke", runs / "damaged.vornsave", "Could not open: checkpoint checksum failed", "-"},
        {u"--fistfight-smoke", runs / "damaged.vornsave", "Could not open: checkpoint checksum failed", "-"},
        {u"--fistfight-smoke", saved, "--fistfight-smoke needs the original game's scenes and cannot check this game folder",
         "AB"},
    };
    for (const auto& run : cases) {
        const Outcome outcome = checkpointRun(run.switchName, run.checkpoint);
        EXPECT_FALSE(outcome.passed);
        EXPECT_EQ(outcome.error, run.error);
        // The boot never ran: what the game holds came from the checkpoint, or nothing did.
        EXPECT_EQ(outcome.where, run.where);
        EXPECT_EQ(outcome.booted, std::string(run.where) == "-" ? "-" : "yes");
    }
    EXPECT_FALSE(std::filesystem::exists(runs / "cp.vornsave"));
}

// An older file opens, but the game opened from it saves more than the file held: the check
// that an open loses nothing must see that.
TEST_F(CheckpointRunTest, AnOpenThatDoesNotSaveToTheSameBytesFails) {
    const std::vector<std::uint8_t> file = testing::readFile(saved);
    std::vector<std::uint8_t> body(file.begin() + 16, file.end());
    // Version 2 files have no ball table.
    {
        CheckpointArchive layout = CheckpointArchive::writer();
        layout.walk(*decodeCheckpoint(file, game.folder()).host);
        std::size_t balls = 1;
        while (balls < layout.sections.size() && layout.sections[balls].first != "balls") ++balls;
        ASSERT_LT(balls, layout.sections.size());
        body.erase(body.begin() + static_cast<std::ptrdiff_t>(layout.sectionEnds[balls - 1]),
                   body.begin() + static_cast<std::ptrdiff_t>(layout.sectionEnds[balls]));
    }
    std::vector<std::uint8_t> older{'V', 'O', 'R', 'S'};
    for (const std::uint32_t word : {2u, static_cast<std::uint32_t>(body.size()), checkpointChecksum(body.data(), body.size())})
        for (int shift = 0; shift < 32; shift += 8) older.push_back(static_cast<std::uint8_t>(word >> shift));
    older.insert(older.end(), body.begin(), body.end());
    testing::writeFile(runs / "older.vornsave", older);

    VerificationPlan plan;
    plan.checkpoint = runs / "older.vornsave";
    plan.steps = parseReplaySteps("open " + utf8(runs / "older.vornsave") + "\n");
    plan.steps[0].sameStateAsFile = true;
    const Outcome outcome = checkpointRun(u"--checkpoint-smoke", saved, plan);
    EXPECT_FALSE(outcome.passed);
    EXPECT_EQ(outcome.error,
              "the game opened from older.vornsave does not save to the same checkpoint (first difference in balls)");
    // Without the check the same file opens as any player's would.
    plan.steps[0].sameStateAsFile = false;
    EXPECT_TRUE(checkpointRun(u"--checkpoint-smoke", saved, plan).passed);
}

} // namespace
} // namespace vorn
