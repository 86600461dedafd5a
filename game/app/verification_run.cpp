#include "game/app/verification_run.hpp"

#include "game/app/png_export.hpp"

namespace vorn {

VerificationRun::VerificationRun(Application& app, std::string mode, std::vector<ReplayStep> steps,
                                 std::filesystem::path logPath, VerificationHooks hooks)
    : app_(app), mode_(std::move(mode)), steps_(std::move(steps)), logPath_(std::move(logPath)),
      hooks_(std::move(hooks)) {}

std::optional<std::string> unavailableVerification(const CommandLine& commandLine) {
    std::string name;
    for (const char16_t unit : commandLine.modeSwitch) name.push_back(static_cast<char>(unit));
    switch (commandLine.verificationReach) {
    case VerificationReach::anyGame:
        return std::nullopt;
    case VerificationReach::originalScenes:
        return name + " needs the original game's scenes and cannot check this game folder";
    case VerificationReach::checkpoint:
        return name + " starts from a native checkpoint, and this version of Vorn cannot open checkpoints yet";
    }
    return std::nullopt;
}

std::filesystem::path capturePathFor(const std::filesystem::path& logPath) {
    std::filesystem::path path = logPath;
    path.replace_extension(".png");
    return path;
}

void VerificationRun::capture(const std::filesystem::path& path) {
    writePng(path, 512, 384, hooks_.capture());
    ++captures_;
}

// Ticks, pictures, reply choices and skips go in while a conversation waits on the player;
// clicks, keys and menu actions wait until it is over, as the world they aim at is not shown.
bool VerificationRun::goesInDuringConversation() const {
    if (next_ >= steps_.size()) return true;
    switch (steps_[next_].kind) {
    case ReplayStep::MouseDown:
    case ReplayStep::Key:
    case ReplayStep::Menu:
    case ReplayStep::Idle:
        return false;
    default:
        return true;
    }
}

void VerificationRun::pass() {
    const ApplicationCounters& counters = app_.counters();
    app_.log().write("PASS " + mode_ + " frames=" + std::to_string(hooks_.paints()) +
                     " media=" + std::to_string(counters.mediaPresented) +
                     " scripts=" + std::to_string(counters.scriptWorkReturned) +
                     " steps=" + std::to_string(steps_.size()) + " captures=" + std::to_string(captures_) + "\n");
    app_.log().flush();
    passed_ = true;
}

void VerificationRun::windowClosed() {
    if (done_ || app_.failed()) return;
    done_ = true;
    if (next_ < steps_.size()) {
        app_.fail(mode_ + " run: the game ended before step " + std::to_string(next_ + 1) + " of " +
                  std::to_string(steps_.size()));
        return;
    }
    pass();
}

// A reply is chosen once the question shows. An idle animation or a replayed line may stand
// in front of it (when depends on the machine's pace): it is skipped, as a player presses
// Escape to get back to the question; a line the script says is waited out like any step.
bool VerificationRun::readyFor(const ReplayStep& step) {
    if (step.kind != ReplayStep::Choose || !app_.awaitingPlayer()) return true;
    const DialogueRequest request = app_.session().currentRequest();
    if (request.kind == DialogueRequest::Choice) return true;
    if (request.kind == DialogueRequest::Line && request.purpose != DialogueRequest::Said) {
        app_.keyDown(27, false);
        app_.keyUp(27);
    }
    return false;
}

void VerificationRun::tick() {
    movieWaitPolls_ = 0;
    if (done_ || app_.failed()) return;
    const bool runnable = app_.atRest() || (app_.awaitingPlayer() && goesInDuringConversation());
    if (!runnable || (waitTicks_ == 0 && next_ < steps_.size() && !readyFor(steps_[next_]))) {
        if (++stalledTicks_ >= stallTicks) {
            done_ = true;
            app_.fail(app_.startupPhase() ? mode_ + " run: the boot did not return"
                                          : mode_ + " run: script work did not return");
        }
        return;
    }
    stalledTicks_ = 0;
    if (waitTicks_ > 0) {
        --waitTicks_;
        return;
    }
    try {
        if (next_ < steps_.size()) return runStep(steps_[next_++]);
        if (++playedTicks_ < playTicks) return;
        done_ = true;
        capture(capturePathFor(logPath_));
        pass();
        hooks_.close();
    } catch (const std::exception& error) {
        done_ = true;
        app_.fail(error.what());
    }
}

std::optional<GamePoint> VerificationRun::movieClick() {
    if (done_ || app_.failed()) return std::nullopt;
    if (next_ < steps_.size() && steps_[next_].kind == ReplayStep::MouseDown) {
        const ReplayStep& step = steps_[next_++];
        movieWaitPolls_ = 0;
        app_.log().write("movie click " + std::to_string(step.x) + "," + std::to_string(step.y) + "\n");
        return GamePoint{step.x, step.y};
    }
    // Movie ticks come every 10 ms, so this is about as long as a script may take to rest.
    if (++movieWaitPolls_ >= stallTicks * 2) {
        done_ = true;
        app_.fail(mode_ + " run: a movie waits for a click and no step gives one");
    }
    return std::nullopt;
}

void VerificationRun::runStep(const ReplayStep& step) {
    switch (step.kind) {
    case ReplayStep::Tick:
        waitTicks_ = static_cast<std::uint32_t>(step.number);
        return;
    case ReplayStep::MouseDown: {
        // The client point whose game point is (x, y): the first client pixel of that game pixel.
        const PresentRect view = app_.viewport();
        const std::int64_t width = view.right - view.left, height = view.bottom - view.top;
        const auto clientX = static_cast<std::int32_t>(view.left + (step.x * width + 511) / 512);
        const auto clientY = static_cast<std::int32_t>(view.top + (step.y * height + 383) / 384);
        app_.mouseMove(clientX, clientY);
        app_.click(clientX, clientY);
        app_.release(clientX, clientY);
        return;
    }
    case ReplayStep::Key:
        app_.keyDown(step.number, false);
        app_.keyUp(step.number);
        return;
    case ReplayStep::Menu:
        app_.menuAction(step.words[1]);
        return;
    case ReplayStep::Idle:
        app_.idleAtPointer();
        return;
    case ReplayStep::Choose:
        app_.keyDown('1' + step.number, false);
        app_.keyUp('1' + step.number);
        return;
    case ReplayStep::Interrupt:
        app_.keyDown(27, false);
        app_.keyUp(27);
        return;
    case ReplayStep::Answer:
        app_.setVerificationPath(step.words[1], step.words[2].substr(2));
        return;
    case ReplayStep::Render:
        capture(logPath_.parent_path() / std::filesystem::path(std::u8string(step.words[1].begin(), step.words[1].end())));
        return;
    }
}

} // namespace vorn
