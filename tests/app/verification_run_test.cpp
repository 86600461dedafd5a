#include "game/app/verification_run.hpp"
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

// Which runs this build plays, and the plain reason for each it cannot: the switches and their
// arguments as the launcher or a checking script would pass them.
TEST(VerificationRun, RunsThatNeedTheOriginalGameOrACheckpointSaySo) {
    const struct {
        CommandArguments arguments;
        std::optional<std::string> reason;
    } cases[] = {
        {{u"vorn_game", u"game", u"g.log", u"--smoke"}, std::nullopt},
        {{u"vorn_game", u"game", u"g.log", u"--replay-smoke", u"walk.steps"}, std::nullopt},
        {{u"vorn_game", u"game", u"g.log", u"--full-startup-smoke"}, std::nullopt},
        {{u"vorn_game", u"game", u"g.log", u"--map-smoke"},
         "--map-smoke needs the original game's scenes and cannot check this game folder"},
        {{u"vorn_game", u"game", u"g.log", u"--mouse-idle-smoke"},
         "--mouse-idle-smoke needs the original game's scenes and cannot check this game folder"},
        {{u"vorn_game", u"game", u"g.log", u"--checkpoint-smoke", u"a.vornsave"},
         "--checkpoint-smoke starts from a native checkpoint, and this version of Vorn cannot open checkpoints yet"},
        {{u"vorn_game", u"game", u"g.log", u"--fistfight-smoke", u"a.vornsave", u"win"},
         "--fistfight-smoke starts from a native checkpoint, and this version of Vorn cannot open checkpoints yet"},
    };
    for (const auto& run : cases) {
        const std::optional<CommandLine> commandLine = parseCommandLine(run.arguments);
        ASSERT_TRUE(commandLine.has_value());
        EXPECT_EQ(unavailableVerification(*commandLine), run.reason);
    }
    // The normal game is no verification run at all.
    EXPECT_EQ(unavailableVerification(*parseCommandLine({u"vorn_game", u"game"})), std::nullopt);
}

TEST(VerificationRun, StepsThenCaptureAndPassLine) {
    FixtureGame game;
    game.boot("handler boot()\nglobal where\nwhere = \"\"\nendhandler\n"
              "handler mousedown(p)\nglobal where\nwhere = where & \"click \"\nendhandler\n"
              "handler keydown(k)\nglobal where\nwhere = where & k & \" \"\nendhandler\n");
    const std::filesystem::path log = game.folder() / "run" / "smoke.log";
    CommandLine config;
    config.gameFolder = game.folder();
    config.logPath = log;
    config.verification = true;
    std::int64_t now = 0;
    Application app(config, std::make_unique<testing::FakeWaveOut>(std::make_shared<testing::FakeWaveOutControl>()),
                    [&now] { return now; });
    QuietWindow window;
    app.attachWindow(window);
    app.setClientSize(1024, 768);
    int captures = 0;
    VerificationRun run(app, "replay-smoke", parseReplaySteps("mousedown 10 300\nkey 65\nrender first.png\n"), log,
                        {[&] {
                             ++captures;
                             return std::vector<std::uint32_t>(512 * 384, 0x00336699u);
                         },
                         [] { return std::uint64_t{7}; }, [&] { window.postClose(); }});
    app.boot();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!window.closed && std::chrono::steady_clock::now() < deadline) {
        now += 16'000'000;
        app.update();
        run.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(window.closed);
    EXPECT_TRUE(run.passed());
    EXPECT_EQ(app.host().vm.global("where").text, "click A ");
    EXPECT_EQ(captures, 2);
    EXPECT_TRUE(std::filesystem::exists(log.parent_path() / "first.png"));
    EXPECT_TRUE(std::filesystem::exists(log.parent_path() / "smoke.png"));
    app.log().flush();
    std::ifstream in(log);
    std::ostringstream text;
    text << in.rdbuf();
    // Idle steps run between the steps too, so the script count is not fixed.
    EXPECT_NE(text.str().find("PASS replay-smoke frames=7 media=0 scripts="), std::string::npos) << text.str();
    EXPECT_NE(text.str().find(" steps=3 captures=2\n"), std::string::npos) << text.str();
}

// A game that moves its world from the idle handler always has script work under way: the
// run's steps must still go in, and a movie that waits for a click takes the next mousedown.
TEST(VerificationRun, StepsRunBesideTheIdleStepAndMoviesTakeTheirClicks) {
    FixtureGame game;
    game.boot("handler boot()\nglobal where\nwhere = \"\"\nendhandler\n"
              "handler idle()\n@delay(6)\nendhandler\n"
              "handler mousedown(p)\nglobal where\nwhere = where & \"click \"\nendhandler\n");
    const std::filesystem::path log = game.folder() / "run" / "idle.log";
    CommandLine config;
    config.gameFolder = game.folder();
    config.logPath = log;
    config.verification = true;
    std::int64_t now = 0;
    Application app(config, std::make_unique<testing::FakeWaveOut>(std::make_shared<testing::FakeWaveOutControl>()),
                    [&now] { return now; });
    QuietWindow window;
    app.attachWindow(window);
    app.setClientSize(1024, 768);
    const VerificationHooks hooks{[] { return std::vector<std::uint32_t>(512 * 384, 0u); },
                                  [] { return std::uint64_t{1}; }, [&] { window.postClose(); }};
    VerificationRun run(app, "replay-smoke", parseReplaySteps("mousedown 100 50\ntick 2\nmousedown 10 300\n"), log,
                        hooks);
    // The movie's click uses up the first step; a tick step is no click.
    const std::optional<GamePoint> click = run.movieClick();
    ASSERT_TRUE(click.has_value());
    EXPECT_EQ(click->x, 100);
    EXPECT_EQ(click->y, 50);
    EXPECT_FALSE(run.movieClick().has_value());
    app.boot();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!window.closed && std::chrono::steady_clock::now() < deadline) {
        now += 16'000'000;
        app.update();
        run.tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(window.closed) << app.lastError();
    EXPECT_TRUE(run.passed());
    EXPECT_EQ(app.host().vm.global("where").text, "click ");

    // A movie that waits with no step to click it fails the run instead of hanging it.
    window.closed = false;
    VerificationRun waiting(app, "smoke", {}, log, hooks);
    for (std::uint32_t poll = 0; poll < VerificationRun::stallTicks * 2 && !app.failed(); ++poll)
        EXPECT_FALSE(waiting.movieClick().has_value());
    EXPECT_TRUE(app.failed());
    EXPECT_EQ(app.lastError(), "smoke run: a movie waits for a click and no step gives one");
    EXPECT_TRUE(window.closed);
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
    for (const auto& run : cases) {
        FixtureGame game;
        game.boot("handler boot()\nendhandler\nhandler mousedown(p)\n@quit()\nendhandler\n");
        const std::filesystem::path log = game.folder() / "quit.log";
        CommandLine config;
        config.gameFolder = game.folder();
        config.logPath = log;
        config.verification = true;
        std::int64_t now = 0;
        Application app(config,
                        std::make_unique<testing::FakeWaveOut>(std::make_shared<testing::FakeWaveOutControl>()),
                        [&now] { return now; });
        QuietWindow window;
        app.attachWindow(window);
        app.setClientSize(1024, 768);
        VerificationRun verification(app, "replay-smoke", parseReplaySteps(run.steps), log,
                                     {[] { return std::vector<std::uint32_t>(512 * 384, 0u); },
                                      [] { return std::uint64_t{1}; }, [&] { window.postClose(); }});
        app.boot();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!window.closed && std::chrono::steady_clock::now() < deadline) {
            now += 16'000'000;
            app.update();
            verification.tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(window.closed) << run.steps;
        EXPECT_FALSE(verification.passed()) << "the quit alone closes the window";
        verification.windowClosed();
        EXPECT_EQ(verification.passed(), run.passes) << run.steps;
        EXPECT_EQ(app.lastError(), run.error);
    }
}

} // namespace
} // namespace vorn
