// The game window's own costs, natively: the Application on a small game folder with a fake
// window, a fake sound device and a clock turned by hand, painted the way the game window
// paints without Windows (the faded picture copied onto a drawing surface, the world texts and
// dialogue overlays drawn on it, and the overlay layer the GPU presenter takes).
//
// The game folder: a cast of 8 figures, a shop of 4 props, a stage whose flat "panel" has a
// full backdrop and a set whose 512 × 264 view has depth; its boot script opens them all,
// draws two texts on the panel and fades in over 8 ticks.
//
// - BM_StartToFirstPaint: constructing the Application, booting it and ticking `update` until
//   the start-up is over and no script runs (the boot script and the idle step that the tick
//   ending the start-up begins), then the first paint. Against two baselines: BM_ReadGameFolder,
//   reading every file of the same folder into memory (the cost of just loading its bytes),
//   and BM_ComposeFrame below (start-up in frames composed).
// - BM_QuietTickAndPaint: one tick with nothing due plus a paint of the full world frame (the
//   set view with the 8 figures at mixed depths, 4 props, the panel and its texts).
// - BM_IdleTickAndPaint: the tick that starts the idle step at the pointer (every 50 ms of
//   game time in play), the ticks until it returns and the world is composed again, and the
//   paint. Both tick figures are against BM_ComposeFrame: `composeGameFrame` on the same host
//   state with the Application's restoration settings.
//
// Time: boot and idle steps run on the script worker thread, so every figure here is the
// process's CPU time (all threads), and the main thread waits for the worker with short
// sleeps instead of spinning. The clock moves 16 ms a tick while starting, 50 ms to bring the
// next idle step due, and stands still while a script runs and in the quiet tick, so fades and
// idle steps come at the same ticks however fast the worker is, and no idle step falls inside
// a quiet tick.

#include "bench/ratio_reporter.hpp"
#include "game/app/application.hpp"
#include "game/app/window_painting.hpp"
#include "game/render/game_frame.hpp"
#include "tests/support/fake_wave_out.hpp"
#include "tests/support/fixture_game.hpp"
#include "tests/support/render_world.hpp"
#include "tests/support/temp_folder.hpp"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <span>
#include <thread>

namespace {

using namespace vorn;
using vorn::testing::FixtureGame;

constexpr std::int64_t tickNanoseconds = 16'000'000;
constexpr std::int64_t idleNanoseconds = 50'000'000;
const char* const actorNames[] = {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"};

std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::filesystem::file_size(path)));
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// The render world's files (flat colours, real depth) under a boot script that opens them.
const FixtureGame& benchGame() {
    static const std::unique_ptr<FixtureGame> game = [] {
        testing::RenderWorldLayout layout;
        layout.actors.assign(std::begin(actorNames), std::end(actorNames));
        layout.props = {"crate", "lamp", "net", "oar"};
        const testing::RenderWorld world(layout);
        auto made = std::make_unique<FixtureGame>();
        for (const char* name : {"crew.cst", "goods.shp", "panel.stg", "harbour.set"})
            made->file(std::filesystem::path("DATA") / name, readFile(world.folder() / "DATA" / name));
        // Points are x << 16 | y: (20, 330) and (440, 330), the second in the digital face.
        made->boot("handler boot()\n@opencastfile(\"crew.cst\")\n@openshopfile(\"goods.shp\")\n"
                   "@openstagefile(\"panel.stg\")\n@opensetfile(\"harbour.set\")\n"
                   "@drawstring(\"Harbour quay\", 1311050, 1, 0)\n@drawstring(\"12:00\", 28836170, 1, 16)\n"
                   "@fadein(\"in\", 8)\nendhandler\n");
        return made;
    }();
    return *game;
}

struct QuietWindow final : ApplicationWindow {
    void invalidate() override {}
    void postClose() override {}
    void setCaption(const std::string&) override {}
    bool messageBox(const std::string&, bool, bool) override { return false; }
    void selectCursor(const std::string&) override {}
    std::string pickCheckpointPath(bool) override { return {}; }
    void removeQueuedInput() override {}
    MovieOutcome playMovie(const std::filesystem::path&, std::uint8_t, bool) override { return {}; }
    void captureMouse(bool) override {}
    void toggleFullscreen() override {}
};

// A drawing surface that inks whole text boxes and rectangles: the overlay layer then has as
// many opaque pixels as text would cover, without a font rasteriser.
class InkSurface final : public PaintSurface {
public:
    void load(std::span<const std::uint32_t> picture) { pixels_.assign(picture.begin(), picture.end()); }
    std::span<const std::uint32_t> pixels() const { return pixels_; }

    void selectFont(bool digital) override { advance_ = digital ? 8 : 7; }
    void drawTextAt(const std::string& text, std::int32_t x, std::int32_t y) override {
        fill({x, y - 10, x + measureText(text), y + 2}, 0);
    }
    void drawText(const std::string& text, PictureRect clip, std::int32_t baselineY, std::uint32_t colour) override {
        const PictureRect box{8, baselineY - 10, 8 + measureText(text), baselineY + 2};
        fill({std::max(box.left, clip.left), std::max(box.top, clip.top), std::min(box.right, clip.right),
              std::min(box.bottom, clip.bottom)},
             colour);
    }
    std::int32_t measureText(const std::string& text) override {
        return static_cast<std::int32_t>(text.size()) * advance_;
    }
    void outlineRect(PictureRect rect, std::uint32_t colour, bool) override {
        fill({rect.left, rect.top, rect.right, rect.top + 3}, colour);
        fill({rect.left, rect.bottom - 3, rect.right, rect.bottom}, colour);
        fill({rect.left, rect.top, rect.left + 3, rect.bottom}, colour);
        fill({rect.right - 3, rect.top, rect.right, rect.bottom}, colour);
    }
    void fillRect(PictureRect rect, std::uint32_t colour) override { fill(rect, colour); }

private:
    void fill(PictureRect rect, std::uint32_t colour) {
        for (std::int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, gameFrameHeight); ++y)
            for (std::int32_t x = std::max(rect.left, 0); x < std::min(rect.right, gameFrameWidth); ++x)
                pixels_[static_cast<std::size_t>(y * gameFrameWidth + x)] = 0xFF000000u | colour;
    }
    std::vector<std::uint32_t> pixels_;
    std::int32_t advance_ = 7;
};

// One paint of the game window without its Windows half.
struct Painter {
    InkSurface surface;
    std::vector<std::uint32_t> faded, overlay;

    void paint(Application& app) {
        app.fadedPicture(faded);
        surface.load(faded);
        paintOverlays(app, surface);
        buildOverlayLayer(surface.pixels(), faded, overlay);
    }
    std::int64_t overlayPixels() const {
        return std::count_if(overlay.begin(), overlay.end(), [](std::uint32_t pixel) { return pixel != 0; });
    }
};

// The Application on the bench game in a 1024 × 768 window, its log in a folder of its own so
// that the game folder holds only game files.
struct AppRun {
    AppRun() {
        CommandLine config;
        config.gameFolder = benchGame().folder();
        config.logPath = logs.path() / "game.log";
        app = std::make_unique<Application>(
            config, std::make_unique<testing::FakeWaveOut>(std::make_shared<testing::FakeWaveOutControl>()),
            [this] { return now; });
        app->applySettings(LauncherSettings{});
        app->attachWindow(window);
        app->setClientSize(1024, 768);
    }
    // Boots and ticks, the clock moving 16 ms a tick, until the boot script has returned, then
    // lets the idle step that the same tick starts return too.
    bool start() {
        app->boot();
        return waitFor([this] { return !app->startupPhase(); }, tickNanoseconds) && settle();
    }
    // Ticks with the clock standing still until no script runs: no new idle step falls due.
    bool settle() {
        return waitFor([this] { return !app->busy(); }, 0);
    }
    // One tick with the clock moved on by the idle interval: the idle step at the pointer.
    bool idleStep() {
        now += idleNanoseconds;
        app->update();
        ++ticks;
        return !app->failed() && settle();
    }

    template <typename Done> bool waitFor(Done done, std::int64_t step) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            now += step;
            app->update();
            ++ticks;
            if (app->failed()) return false;
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
    }

    testing::TempFolder logs;
    std::int64_t now = 1'000'000'000;
    std::uint64_t ticks = 0;
    QuietWindow window;
    std::unique_ptr<Application> app;
};

// The host as the world frame shows it: render_bench's busy world on this game.
void fillWorld(GameHost& host) {
    const std::int32_t depths[8] = {200, 280, 360, 450, 560, 700, 900, 1200};
    for (int i = 0; i < 8; ++i) {
        FigureState& actor = host.figure(actorNames[i], true);
        actor.visible = actor.positioned = true;
        actor.setName = "harbour";
        actor.x = 28 + depths[i];
        actor.y = 128 + (i - 4) * 60;
        actor.z = 0;
    }
    const struct {
        const char* name;
        std::int32_t x, y;
        bool inSet;
        std::int32_t layer;
    } props[] = {{"crate", 328, 218, true, 0}, {"lamp", 528, -22, true, 0}, {"net", 60, 320, false, 0}, {"oar", 420, 330, false, 1}};
    for (const auto& placed : props) {
        FigureState& prop = host.figure(placed.name, false);
        prop.visible = true;
        prop.positioned = placed.inSet;
        if (placed.inSet) prop.setName = "harbour";
        prop.x = placed.x;
        prop.y = placed.y;
        prop.distance = placed.layer;
    }
}

// An Application past its start-up, showing the full world.
AppRun& worldRun() {
    static const std::unique_ptr<AppRun> run = [] {
        auto made = std::make_unique<AppRun>();
        if (!made->start()) return made;
        fillWorld(made->app->host());
        made->app->refreshWorld();
        return made;
    }();
    return *run;
}

bool checkWorld(benchmark::State& state, AppRun& run) {
    if (run.app->failed() || run.app->busy() || run.app->startupPhase()) {
        state.SkipWithError(("the bench game did not start: " + run.app->lastError()).c_str());
        return false;
    }
    if (run.app->worldTexts().empty()) {
        state.SkipWithError("the bench game drew no texts on its panel");
        return false;
    }
    return true;
}

void BM_ReadGameFolder(benchmark::State& state) {
    const std::filesystem::path folder = benchGame().folder();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<std::vector<std::uint8_t>> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(readFile(entry.path()));
        bytes = 0;
        for (const auto& file : files) bytes += file.size();
        benchmark::DoNotOptimize(files.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadGameFolder)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_StartToFirstPaint(benchmark::State& state) {
    benchGame();
    Painter painter;
    for (auto _ : state) {
        auto run = std::make_unique<AppRun>();
        run->start();
        if (!checkWorld(state, *run)) break;
        painter.paint(*run->app);
        benchmark::DoNotOptimize(painter.overlay.data());
        state.PauseTiming(); // closing the Application is not part of starting it
        run.reset();
        state.ResumeTiming();
    }
    // The first frame shows the panel's backdrop and the set's view, not the black it starts as.
    const auto lit = std::count_if(painter.faded.begin(), painter.faded.end(),
                                   [](std::uint32_t pixel) { return (pixel & 0x00FFFFFFu) != 0; });
    if (!state.error_occurred() && lit < gameFrameWidth * gameFrameHeight / 2)
        state.SkipWithError("the first frame is mostly black");
    state.counters["lit px"] = static_cast<double>(lit);
    state.counters["overlay px"] = static_cast<double>(painter.overlayPixels());
}
BENCHMARK(BM_StartToFirstPaint)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_ComposeFrame(benchmark::State& state) {
    AppRun& run = worldRun();
    if (!checkWorld(state, run)) return;
    const RestorationSettings restoration = run.app->restorationSettings();
    std::size_t regions = 0;
    for (auto _ : state) {
        const GameFrame frame = composeGameFrame(run.app->host(), &run.app->restorationCache(), restoration);
        regions = frame.regions.size();
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["regions"] = static_cast<double>(regions);
}
BENCHMARK(BM_ComposeFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_QuietTickAndPaint(benchmark::State& state) {
    AppRun& run = worldRun();
    if (!checkWorld(state, run)) return;
    Painter painter;
    const std::uint64_t workBefore = run.app->counters().scriptWorkStarted;
    for (auto _ : state) {
        run.app->update();
        painter.paint(*run.app);
        benchmark::DoNotOptimize(painter.overlay.data());
    }
    if (run.app->counters().scriptWorkStarted != workBefore) state.SkipWithError("script work started in a quiet tick");
    state.counters["overlay px"] = static_cast<double>(painter.overlayPixels());
}
BENCHMARK(BM_QuietTickAndPaint)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_IdleTickAndPaint(benchmark::State& state) {
    AppRun& run = worldRun();
    if (!checkWorld(state, run)) return;
    Painter painter;
    const std::uint64_t refreshesBefore = run.app->counters().worldRefreshes;
    const std::uint64_t ticksBefore = run.ticks;
    for (auto _ : state) {
        if (!run.idleStep()) {
            state.SkipWithError(("the idle step did not return: " + run.app->lastError()).c_str());
            break;
        }
        painter.paint(*run.app);
        benchmark::DoNotOptimize(painter.overlay.data());
    }
    // Every idle step that returned composed the world once; the ticks include those spent
    // waiting for the worker.
    const auto perIteration = [&state](std::uint64_t count) {
        return static_cast<double>(count) / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    };
    const std::uint64_t refreshes = run.app->counters().worldRefreshes - refreshesBefore;
    if (!state.error_occurred() && refreshes != static_cast<std::uint64_t>(state.iterations()))
        state.SkipWithError("idle steps did not fall due");
    state.counters["refreshes/iter"] = perIteration(refreshes);
    state.counters["ticks/iter"] = perIteration(run.ticks - ticksBefore);
}
BENCHMARK(BM_IdleTickAndPaint)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return vorn::bench::runWithRatios(argc, argv,
                                      {{"BM_StartToFirstPaint", "BM_ReadGameFolder"},
                                       {"BM_StartToFirstPaint", "BM_ComposeFrame"},
                                       {"BM_QuietTickAndPaint", "BM_ComposeFrame"},
                                       {"BM_IdleTickAndPaint", "BM_ComposeFrame"}});
}
