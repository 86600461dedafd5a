#include "game/app/application.hpp"
#include "game/app/game_viewport.hpp"
#include "tests/support/fake_wave_out.hpp"
#include "tests/support/fixture_game.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace vorn {
namespace {

using testing::FixtureGame;

struct FakeWindow final : ApplicationWindow {
    std::vector<std::string> calls;
    bool answerYes = true;
    MovieOutcome movie;
    void invalidate() override {}
    void postClose() override { calls.push_back("close"); }
    void setCaption(const std::string& text) override { calls.push_back("caption " + text); }
    bool messageBox(const std::string& text, bool yesNo, bool error) override {
        calls.push_back(std::string(error ? "error box " : yesNo ? "question box " : "box ") + text);
        return answerYes;
    }
    void selectCursor(const std::string& name) override { calls.push_back("cursor " + name); }
    std::string pickCheckpointPath(bool save) override { return save ? "saved.vornsave" : "opened.vornsave"; }
    void removeQueuedInput() override { calls.push_back("flush"); }
    MovieOutcome playMovie(const std::filesystem::path& path, std::uint8_t, bool) override {
        calls.push_back("movie " + path.filename().string());
        return movie;
    }
    void captureMouse(bool) override {}
    void toggleFullscreen() override { calls.push_back("fullscreen"); }
};

// An application on a fixture game with a clock turned by hand, in a 1024 × 768 window.
struct AppRun {
    explicit AppRun(const FixtureGame& game, bool verification = false, LauncherSettings settings = {}) {
        log = game.folder() / "logs" / "game.log";
        CommandLine config;
        config.gameFolder = game.folder();
        config.logPath = log;
        config.verification = verification;
        app = std::make_unique<Application>(
            config, std::make_unique<testing::FakeWaveOut>(std::make_shared<testing::FakeWaveOutControl>()),
            [this] { return now; });
        app->applySettings(settings);
        app->attachWindow(window);
        app->setClientSize(1024, 768);
    }
    // Ticks (16 ms of the application's clock each) until `done` holds, for at most ten seconds
    // of real time: the worker runs on a thread of its own, at whatever pace the machine gives.
    template <typename Done> void tickUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            now += 16'000'000;
            app->update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(done()) << "busy=" << app->busy() << " startup=" << app->startupPhase()
                            << " failed=" << app->failed() << " error=" << app->lastError() << "\n"
                            << logText();
    }
    void settle() {
        tickUntil([this] { return !app->busy(); });
    }
    // Lets every buffered piece of input run, one per tick, each to its end.
    void drain() {
        for (int i = 0; i < 30; ++i) {
            settle();
            now += 60'000'000;
            app->update();
        }
        settle();
    }
    // A global of the boot script once no script runs; empty when it was never set.
    ScriptValue global(const char* name) {
        settle();
        EXPECT_FALSE(app->failed()) << app->lastError();
        const ScriptVM& vm = app->host().vm;
        return vm.hasGlobal(name) ? vm.global(name) : ScriptValue{};
    }
    std::string logText() {
        app->log().flush();
        std::ifstream in(log, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path log;
    std::int64_t now = 1'000'000'000;
    FakeWindow window;
    std::unique_ptr<Application> app;
};

TEST(GameViewport, LetterboxAndIntegerRectangles) {
    struct Case {
        std::int32_t width, height;
        bool integer;
        PresentRect expected;
    };
    const Case cases[] = {
        {1024, 600, false, {112, 0, 912, 600}}, {1100, 800, true, {38, 16, 1062, 784}},
        {1024, 768, false, {0, 0, 1024, 768}},  {1024, 768, true, {0, 0, 1024, 768}},
        {1000, 768, false, {0, 9, 1000, 759}},  {1000, 768, true, {244, 192, 756, 576}},
        {512, 100, false, {189, 0, 322, 100}},  {800, 0, false, {0, 0, 0, 0}},
        {-5, 300, true, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const PresentRect rect = viewportRect(c.width, c.height, c.integer);
        EXPECT_EQ(rect.left, c.expected.left) << c.width << "x" << c.height;
        EXPECT_EQ(rect.top, c.expected.top) << c.width << "x" << c.height;
        EXPECT_EQ(rect.right, c.expected.right) << c.width << "x" << c.height;
        EXPECT_EQ(rect.bottom, c.expected.bottom) << c.width << "x" << c.height;
    }
    // The last pixel of the viewport is the picture's last; one further is outside.
    const PresentRect view = viewportRect(1024, 600, false);
    EXPECT_EQ(clientToGame(view, 911, 599)->x, 511);
    EXPECT_EQ(clientToGame(view, 911, 599)->y, 383);
    EXPECT_FALSE(clientToGame(view, 912, 10));
    EXPECT_FALSE(clientToGame(view, 111, 10));
}

TEST(Application, BootPresentsMediaAndReturns) {
    FixtureGame game;
    game.boot("handler boot()\n@delay(0)\n@12039(\"watch\")\n@fadein(\"in\", 30)\nendhandler\n");
    AppRun run(game);
    EXPECT_TRUE(run.app->startupPhase());
    run.app->boot();
    // The fade in takes 30 ticks of the steady clock: halfway through it is half bright.
    run.tickUntil([&] { return run.app->brightness() > 0.0f; });
    run.now += 250'000'000; // 15 ticks
    run.app->update();
    EXPECT_NEAR(run.app->brightness(), 0.5f + 1.0f / 30, 0.05f);
    run.settle();
    EXPECT_FALSE(run.app->startupPhase());
    EXPECT_EQ(run.app->brightness(), 1.0f);
    const std::string log = run.logText();
    EXPECT_NE(log.find("media 5 delay\nmedia 12 watch\nmedia 1 in\n"), std::string::npos) << log;
    EXPECT_NE(log.find("event returned frame=0\n"), std::string::npos) << log;
    EXPECT_EQ(run.window.calls, std::vector<std::string>{"cursor watch"});
}

TEST(Application, StartupFilmsSkippedOnlyDuringTheBoot) {
    FixtureGame game;
    game.boot("handler boot()\n@playmovie(\"intro.mov\")\nendhandler\n"
              "handler keydown(k)\n@playmovie(\"intro.mov\")\nendhandler\n")
        .file("MOVIES/INTRO.MOV", {1});
    LauncherSettings settings;
    settings.skipIntro = true;
    AppRun run(game, false, settings);
    run.app->boot();
    run.settle();
    EXPECT_NE(run.logText().find("startup film skipped by launcher setting: intro.mov\n"), std::string::npos);
    EXPECT_TRUE(run.window.calls.empty());
    run.window.movie.markers = 2;
    run.app->keyDown('A', false);
    run.settle();
    EXPECT_EQ(run.window.calls, std::vector<std::string>{"movie INTRO.MOV"});
    EXPECT_NE(run.logText().find("movie hotspot clicks=0 waiting paints=0\n"), std::string::npos);
}

TEST(Application, KeysWhileAScriptRunsAreBufferedUpToEight) {
    FixtureGame game;
    game.boot("handler boot()\nglobal keys\nkeys = \"\"\nendhandler\n"
              "handler keydown(k)\nglobal keys\nkeys = keys & k\nif k = \"W\"\n@delay(600)\nendif\nendhandler\n"
              "handler keyrepeat(k)\nglobal keys\nkeys = keys & \"+\" & k\nendhandler\n");
    AppRun run(game);
    run.app->boot();
    run.settle();
    run.app->keyDown('W', false); // waits 600 ticks: every key below arrives while it runs
    ASSERT_TRUE(run.app->busy());
    for (int i = 0; i < 9; ++i) run.app->keyDown('1' + i, false);
    run.app->keyDown(38, true); // a held arrow: one repeat entry...
    run.app->keyDown(38, true); // ...not two
    run.now += 11'000'000'000;  // the delay ends
    run.drain();
    // Nine keys came while it ran: the ninth was lost; the repeat found no room either.
    EXPECT_EQ(run.global("keys").text, "W12345678");
}

TEST(Application, HeldRepeatDispatchedOnlyWhileTheKeyIsDown) {
    FixtureGame game;
    game.boot("handler boot()\nglobal keys\nkeys = \"\"\nendhandler\n"
              "handler keydown(k)\nglobal keys\nkeys = keys & k\nif k = \"W\"\n@delay(600)\nendif\nendhandler\n"
              "handler keyrepeat(k)\nglobal keys\nkeys = keys & \"+\" & k\nendhandler\n");
    for (const bool released : {false, true}) {
        AppRun run(game);
        run.app->boot();
        run.settle();
        run.app->keyDown('W', false);
        run.app->keyDown(38, false); // buffered press of the arrow
        run.app->keyDown(38, true);  // and a repeat while it is held
        if (released) run.app->keyUp(38);
        run.now += 11'000'000'000;
        run.drain();
        EXPECT_EQ(run.global("keys").text, released ? "Wuparrow" : "Wuparrow+uparrow") << released;
    }
}

TEST(Application, EscapeIsOneMenuActionAndUnnamedKeysDoNothing) {
    FixtureGame game;
    game.boot("handler boot()\nendhandler\n");
    AppRun run(game);
    // During the start-up phase keys are ignored; F11 still switches full screen.
    run.app->keyDown('A', false);
    run.app->keyDown(122, false);
    EXPECT_EQ(run.window.calls, std::vector<std::string>{"fullscreen"});
    run.app->boot();
    run.settle();
    // With nothing running a key starts its script work at once.
    const auto started = [&] { return run.app->counters().scriptWorkStarted; };
    const std::uint64_t before = started();
    run.app->keyDown(27, false);
    EXPECT_EQ(started(), before + 1);
    run.settle();
    const std::uint64_t after = started();
    run.app->keyDown(27, true);   // Escape held down: "close" once, not on every repeat
    run.app->keyDown(116, false); // F5 has no name
    EXPECT_EQ(started(), after);
    run.app->keyDown('A', false);
    EXPECT_EQ(started(), after + 1);
}

TEST(Application, BufferedClickDispatchedOrDropped) {
    FixtureGame game;
    game.boot("handler boot()\nendhandler\n"
              "handler keydown(k)\n@delay(600)\nendhandler\n"
              "handler mousedown(p)\nglobal clicks\nclicks = clicks + 1\nendhandler\n");
    for (const bool releasedElsewhere : {false, true}) {
        AppRun run(game);
        run.app->boot();
        run.settle();
        run.app->keyDown('A', false);
        ASSERT_TRUE(run.app->busy());
        run.app->click(500, 600); // the flat, below the world view
        run.app->click(510, 600); // a second while one is buffered is dropped
        run.app->release(releasedElsewhere ? 2000 : 500, 600);
        run.now += 11'000'000'000;
        run.drain();
        EXPECT_EQ(run.global("clicks").number, releasedElsewhere ? 0 : 1) << releasedElsewhere;
        EXPECT_EQ(run.app->counters().clicksBuffered, 1u);
        EXPECT_EQ(run.app->counters().bufferedDispatched, releasedElsewhere ? 0u : 1u);
    }
}

TEST(Application, ClosingWhileAScriptWaitsEndsItWithoutAnError) {
    FixtureGame game;
    game.boot("handler boot()\n@12079(\"Sure?\")\n@delay(0)\nendhandler\n");
    AppRun run(game);
    run.window.answerYes = false;
    run.app->boot();
    // A box that never returns in time: close instead of answering, from the first tick on.
    run.app->shutdown();
    run.app->update();
    EXPECT_FALSE(run.app->failed());
    EXPECT_EQ(run.logText().find("ERROR"), std::string::npos);
}

TEST(Application, QuestionsAndBoxes) {
    FixtureGame game;
    game.boot("handler boot()\nglobal answer\nanswer = @20068(\"Sure?\")\nendhandler\n");
    for (const bool verification : {false, true}) {
        AppRun run(game, verification);
        run.app->boot();
        run.settle();
        // In verification mode no box is shown and the answer is no.
        EXPECT_EQ(run.global("answer").number, verification ? 0 : 1) << verification;
        EXPECT_EQ(run.window.calls.size(), verification ? 0u : 1u);
    }
}

TEST(Application, FailureIsLoggedCaptionedAndStopsTheGame) {
    FixtureGame game;
    game.boot("handler boot()\n@error()\nendhandler\n");
    for (const bool verification : {false, true}) {
        AppRun run(game, verification);
        run.app->boot();
        run.tickUntil([&] { return run.app->failed(); });
        const std::string message = "host opcode 12053: original script error() \xe2\x80\x94 runtime user error";
        EXPECT_NE(run.logText().find("ERROR " + message + "\n"), std::string::npos);
        ASSERT_EQ(run.window.calls.size(), 2u);
        EXPECT_EQ(run.window.calls[0], "caption Vorn \x97 " + message);
        EXPECT_EQ(run.window.calls[1], verification ? "close" : "error box " + message);
        // No further work starts once failed.
        run.app->keyDown('A', false);
        EXPECT_FALSE(run.app->busy());
    }
}

} // namespace
} // namespace vorn
