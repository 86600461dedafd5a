#pragma once
// Application: the game window's owner and the meeting point of the window's thread and the
// script worker. It owns the host, the dialogue session, the mixer, the restoration cache and
// the log; it starts every piece of script work, presents every media request the host makes
// (the worker waits meanwhile), advances timed requests on the 16 ms timer, turns the
// player's input into script work, and keeps the picture the window paints.
//
//   Application app(commandLine, mixerDevice, clock);
//   app.attachWindow(window);           // once the window exists
//   app.setClientSize(w, h);            // on every resize
//   app.startScript([&] { host.boot(); }, WorkKind::Boot);
//   every 16 ms: app.update();          input: app.keyDown(...), app.click(...), ...
//   app.shutdown();                     // on close
//
// Section index
//   construction, script work, world, hit test, failure ..... application.cpp
//   the timer tick and timed requests ........................ application_update.cpp
//   presenting each kind of media request .................... media_presentation.cpp
//   keys, clicks, releases, buffered input, idle steps ....... input_dispatch.cpp
//   the picture handed to painting ........................... window_painting.cpp

#include "game/app/application_window.hpp"
#include "game/app/command_line.hpp"
#include "game/app/game_log.hpp"
#include "game/app/game_viewport.hpp"
#include "game/app/media_handoff.hpp"
#include "game/audio/mixer.hpp"
#include "game/dialogue/dialogue_display.hpp"
#include "game/dialogue/host_dialogue.hpp"
#include "game/host/game_host.hpp"
#include "game/present/restoration.hpp"
#include "game/render/frame_hits.hpp"
#include "game/render/game_frame.hpp"
#include "shared/launcher_settings.hpp"

#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

enum class WorkKind : std::int32_t { None = 0, Idle = 1, Boot = 2, Click = 3, Key = 4, Menu = 5 };

// The steady clock in nanoseconds; tests turn it by hand.
using SteadyClock = std::function<std::int64_t()>;
std::int64_t steadyNanoseconds();

// Counters of the closing statistics and the verification modes.
struct ApplicationCounters {
    std::uint64_t presses = 0;           // clicks inside the viewport
    std::uint64_t clicksBuffered = 0;
    std::uint64_t bufferedDispatched = 0;
    std::uint64_t keys = 0;
    std::uint64_t mediaPresented = 0;
    std::uint64_t scriptWorkStarted = 0;
    std::uint64_t scriptWorkReturned = 0;
    std::uint64_t worldRefreshes = 0;
};

class Application {
public:
    // Creates the log (its folders first), the host on the game folder (its index and boot
    // script), the dialogue session and the mixer on `mixerDevice`, as the command line names
    // them. Errors propagate.
    Application(const CommandLine& commandLine, std::unique_ptr<WaveOutDevice> mixerDevice,
                SteadyClock clock = steadyNanoseconds);
    // Stops the worker and the sound, then releases everything in reverse order.
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The window exists: requests that need it can be presented from now on.
    void attachWindow(ApplicationWindow& window);
    // Client size, full screen, scaling, restoration with the cache budget, volume, captions,
    // skipping the intro films.
    void applySettings(const LauncherSettings& settings);
    const LauncherSettings& settings() const { return settings_; }
    // The restoration the settings ask for, as frame composition takes it.
    RestorationSettings restorationSettings() const;

    // ---- Script work (main thread). Dropped while work runs or after a failure.
    void startScript(std::function<void()> work, WorkKind kind);
    // Work that waits for its turn like the player's input: started once no script runs at
    // all, before buffered input and the next idle step (a verification run's save or open).
    void queueScript(std::function<void()> work, WorkKind kind);
    void boot();
    bool busy() const { return busy_; }
    bool startupPhase() const { return startupPhase_; }
    // Nothing but the idle step runs and no input waits for its turn: a game that ticks its
    // world from the idle handler is never without script work, yet input still reaches it
    // (buffered until the step ends).
    bool atRest() const {
        return !startupPhase_ && (!busy_ || workKind_ == WorkKind::Idle) && !bufferedClick_ && bufferedKeys_.empty() &&
               !queuedWork_;
    }

    // ---- The timer tick and closing.
    void update();
    void shutdown();
    // The one error path after start-up: log line, caption, then a box (normal game) or the
    // window closes (verification mode). The game stops advancing.
    void fail(const std::string& message);
    bool failed() const { return failed_; }
    // The game has asked to end; the window is closing.
    bool quitRequested() const { return quitRequested_; }
    const std::string& lastError() const { return lastError_; }

    // ---- The world.
    void refreshWorld();
    WorldHit hitTest(std::int32_t x, std::int32_t y) const;

    // ---- Input (client coordinates), from the window procedure.
    void setClientSize(std::int32_t width, std::int32_t height);
    PresentRect viewport() const;
    void keyDown(std::int32_t code, bool isRepeat);
    void keyUp(std::int32_t code);
    void mouseMove(std::int32_t x, std::int32_t y);
    void click(std::int32_t x, std::int32_t y);
    void release(std::int32_t x, std::int32_t y);
    void mouseLeave();
    void captureLost();
    void focusLost();
    void dispatchKey(std::int32_t code, bool isRepeat);
    void menuAction(const std::string& action);
    void idleAtPointer();
    bool pointerInViewport() const;

    // ---- Painting: the picture to show (world or puppet display), 512 × 384 0x00RRGGBB,
    // with the fade applied; the text overlays are drawn on top by the painter.
    float brightness() const { return brightness_; }
    void fadedPicture(std::vector<std::uint32_t>& out) const;
    // As of the last refresh: painting and input may not read the host while a script runs.
    bool puppetShown() const { return puppetShown_; }
    const std::vector<TextItem>& worldTexts() const { return worldTexts_; }
    // What the dialogue overlays are painted from: the host's side as of the last refresh,
    // the session's request and parameters as they are now.
    DialogueDisplayInputs displayInputs() const;
    DialogueDisplay& dialogueDisplay() { return display_; }
    DialogueSession& session() { return dialogue_->session(); }
    // The scripts wait on a line, caption or question of a conversation: the player may
    // answer or skip it.
    bool awaitingPlayer() { return busy_ && session().currentRequest().present; }

    GameHost& host() { return *host_; }
    const GameHost& host() const { return *host_; }
    GameLog& log() { return *log_; }
    Mixer& mixer() { return *mixer_; }
    RestorationCache& restorationCache() { return cache_; }
    const ApplicationCounters& counters() const { return counters_; }
    bool verification() const { return commandLine_.verification; }
    // Answers of the save and open questions in verification modes (empty: cancelled).
    void setVerificationPath(const std::string& name, std::string path) { verificationPaths_[name] = std::move(path); }

private:
    struct TimedRequest {
        PendingMedia media;
        std::int64_t start = 0;
        std::int32_t effectStepsMade = 0;
    };
    struct BufferedKey {
        std::int32_t code = 0;
        bool isRepeat = false;
    };
    struct WorldSignature {
        std::string flat;
        std::string scene; // the scene a world-view hit names
        std::int32_t column = 0, row = 0, facing = 0;
        bool sameView(const WorldSignature& other) const {
            return flat == other.flat && column == other.column && row == other.row && facing == other.facing;
        }
    };
    struct BufferedClick {
        std::int32_t x = 0, y = 0;
        std::string kind, name;
        WorldSignature signature;
    };
    struct ReplyPress {
        bool active = false;
        std::uint64_t serial = 0;
        std::int32_t row = 0;
        bool onRow = false;
    };

    // application_update.cpp
    void advanceTimed(std::int64_t now);
    void finishWork();
    // media_presentation.cpp
    void present(const PendingMedia& media);
    void presentMovie(const PendingMedia& media);
    void presentVisualEffect(const PendingMedia& media);
    void answerQuery(const GameHost::Media& request);
    void startTimed(const PendingMedia& media);
    void refreshPuppetOrWorld();
    // input_dispatch.cpp
    void dispatchBuffered();
    void startMouseDown(std::int32_t x, std::int32_t y, std::string kind, std::string name);
    std::optional<std::int32_t> replyRowAt(std::int32_t x, std::int32_t y) const;
    bool dialogueTableShown() const;
    void skipSpokenLine();
    WorldSignature worldSignature() const;
    bool inMainPanelWorld(const BufferedClick& click) const;

    void composeDisplay(bool force);
    void noteHostState();
    void closeReplyTable();

    CommandLine commandLine_;
    SteadyClock clock_;
    LauncherSettings settings_;
    ApplicationWindow* window_ = nullptr;
    std::int32_t clientWidth_ = 0, clientHeight_ = 0;

    // Owned parts; the host before the dialogue session, which stops the worker first.
    RestorationCache cache_{134217728};
    std::unique_ptr<GameLog> log_;
    MediaHandoff handoff_;
    std::unique_ptr<GameHost> host_;
    std::unique_ptr<HostDialogue> dialogue_;
    std::unique_ptr<Mixer> mixer_;
    DialogueDisplay display_;

    // The world image, its hit regions and the pictures of a running effect.
    std::vector<std::uint32_t> world_;
    GameFrame lastFrame_;
    std::vector<std::uint32_t> effectSource_, effectTarget_;
    WorldSignature signature_;
    std::vector<TextItem> worldTexts_; // the current flat's texts when the world was composed
    bool puppetShown_ = false;         // likewise: whether the puppet display replaces the world
    DialogueDisplayInputs displayInputs_;

    float brightness_ = 0.0f;
    std::int32_t waveLevel_ = 9;
    std::string lastVoice_;
    std::optional<TimedRequest> timed_;

    bool startupPhase_ = true;
    bool busy_ = false;
    bool failed_ = false;
    bool inUpdate_ = false;
    bool shutDown_ = false;
    bool quitRequested_ = false;
    WorkKind workKind_ = WorkKind::None;
    std::string lastError_;

    // Input.
    std::array<bool, 256> keysDown_{};
    std::deque<BufferedKey> bufferedKeys_;
    std::optional<BufferedClick> bufferedClick_;
    struct QueuedWork {
        std::function<void()> work;
        WorkKind kind = WorkKind::None;
    };
    std::optional<QueuedWork> queuedWork_;
    std::int32_t pointerX_ = -1, pointerY_ = -1;
    bool held_ = false;
    ReplyPress replyPress_;
    std::int64_t lastIdle_ = 0;
    bool idleEverRun_ = false;
    std::uint64_t closedRequest_ = 0; // the dialogue request whose table the player closed

    std::map<std::string, std::string> verificationPaths_;
    ApplicationCounters counters_;
};

} // namespace vorn
