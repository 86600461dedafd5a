#pragma once
// A verification run of the game window ("--smoke", "--replay-smoke", ...): the game boots and
// plays with no input but the run's own steps (replay_steps.hpp), each started once no script
// runs; then a few seconds of game time pass, the window's picture is captured as a PNG beside
// the log, the log gets "PASS " and the mode's name with what the run saw, and the window
// closes. A run whose scripts never come to rest fails through the application's one error
// path, and so does a step that cannot be carried out.

#include "game/app/application.hpp"
#include "game/app/game_viewport.hpp"
#include "game/app/verification_plan.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct VerificationHooks {
    std::function<std::vector<std::uint32_t>()> capture; // 512 × 384, 0x00RRGGBB, as painted
    std::function<std::uint64_t()> paints;
    std::function<void()> close;
};

class VerificationRun {
public:
    static constexpr std::uint32_t playTicks = 180;   // three seconds after the last step
    static constexpr std::uint32_t stallTicks = 3750; // about a minute without coming to rest

    // `mode` names the run in its pass line ("smoke", "replay-smoke", ...).
    VerificationRun(Application& app, std::string mode, VerificationPlan plan, std::filesystem::path logPath,
                    VerificationHooks hooks);

    // Boots the game, or opens the plan's checkpoint in place of the boot.
    void start();

    // After every timer tick.
    void tick();
    // While a movie frame waits for a click: the run's next step when it is a `mousedown`
    // (the step is used up), else nothing. A movie that waits about a minute of movie ticks
    // with no such step fails the run, which closes the window and so ends the movie.
    std::optional<GamePoint> movieClick();
    bool passed() const { return passed_; }
    // The window closed before the run ended: a game that ends itself (its scripts quit)
    // after the last step passes, without the closing capture; one that ends earlier fails.
    void windowClosed();

private:
    void runStep(const ReplayStep& step);
    void pass();
    bool goesInDuringConversation() const;
    bool readyFor(const ReplayStep& step);
    void capture(const std::filesystem::path& path);
    void checkpointStep(const ReplayStep& step);

    Application& app_;
    std::string mode_;
    VerificationPlan plan_;
    std::filesystem::path logPath_;
    VerificationHooks hooks_;
    std::size_t next_ = 0;
    std::uint32_t waitTicks_ = 0;
    std::uint32_t playedTicks_ = 0;
    std::uint32_t stalledTicks_ = 0;
    std::uint32_t movieWaitPolls_ = 0;
    std::uint32_t captures_ = 0;
    bool passed_ = false;
    bool done_ = false;
};

// The capture beside the log: the log's path with the extension ".png".
std::filesystem::path capturePathFor(const std::filesystem::path& logPath);

} // namespace vorn
