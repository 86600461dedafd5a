#include "game/app/verification_run.hpp"

#include "game/app/png_export.hpp"
#include "game/checkpoint/checkpoint_archive.hpp"
#include "game/checkpoint/checkpoint_file.hpp"

#include <stdexcept>

namespace vorn {

namespace {

std::filesystem::path utf8Path(const std::string& text) { return std::u8string(text.begin(), text.end()); }

// The game just opened from `path` saves to the file's own bytes, or the section where the
// two first part is named.
void requireSameStateAsFile(GameHost& host, const std::filesystem::path& path) {
    const CheckpointBody saved = checkpointBodyOf(readCheckpointFile(path));
    CheckpointArchive now = CheckpointArchive::writer();
    now.walk(host);
    if (now.bytes == saved.bytes) return;
    std::size_t differs = 0;
    while (differs < now.bytes.size() && differs < saved.bytes.size() && now.bytes[differs] == saved.bytes[differs])
        ++differs;
    std::string section = "the end";
    for (std::size_t i = 0; i < now.sectionEnds.size(); ++i)
        if (differs < now.sectionEnds[i]) {
            section = now.sections[i].first;
            break;
        }
    throw std::runtime_error("the game opened from " + path.filename().string() +
                             " does not save to the same checkpoint (first difference in " + section + ")");
}

} // namespace

VerificationRun::VerificationRun(Application& app, std::string mode, VerificationPlan plan,
                                 std::filesystem::path logPath, VerificationHooks hooks)
    : app_(app), mode_(std::move(mode)), plan_(std::move(plan)), logPath_(std::move(logPath)),
      hooks_(std::move(hooks)) {}

void VerificationRun::start() {
    if (!plan_.checkpoint) return app_.boot();
    app_.startScript([&host = app_.host(), path = *plan_.checkpoint] { host.runCheckpointOperation(path, false); },
                     WorkKind::Boot);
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
    if (next_ >= plan_.steps.size()) return true;
    switch (plan_.steps[next_].kind) {
    case ReplayStep::MouseDown:
    case ReplayStep::Key:
    case ReplayStep::Menu:
    case ReplayStep::Idle:
    case ReplayStep::Save:
    case ReplayStep::Open:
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
                     " steps=" + std::to_string(plan_.steps.size()) + " captures=" + std::to_string(captures_) + "\n");
    app_.log().flush();
    passed_ = true;
}

void VerificationRun::windowClosed() {
    if (done_ || app_.failed()) return;
    done_ = true;
    if (next_ < plan_.steps.size()) {
        app_.fail(mode_ + " run: the game ended before step " + std::to_string(next_ + 1) + " of " +
                  std::to_string(plan_.steps.size()));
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
    // The script that asked to quit may already have returned when this tick comes: the
    // steps left must count as not played, not go in while the window closes.
    if (done_ || app_.failed() || app_.quitRequested()) return;
    const bool runnable = app_.atRest() || (app_.awaitingPlayer() && goesInDuringConversation());
    if (!runnable || (waitTicks_ == 0 && next_ < plan_.steps.size() && !readyFor(plan_.steps[next_]))) {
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
        if (next_ < plan_.steps.size()) return runStep(plan_.steps[next_++]);
        if (plan_.refusal) {
            done_ = true;
            return app_.fail(*plan_.refusal);
        }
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
    if (next_ < plan_.steps.size() && plan_.steps[next_].kind == ReplayStep::MouseDown) {
        const ReplayStep& step = plan_.steps[next_++];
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
        // A line that ended on its own before the step's turn (a slow machine gets fewer ticks
        // per second of game time) leaves nothing to skip, and Escape would cancel the
        // question behind it instead.
        if (app_.awaitingPlayer() && app_.session().currentRequest().kind != DialogueRequest::Line) return;
        app_.keyDown(27, false);
        app_.keyUp(27);
        return;
    case ReplayStep::Answer:
        app_.setVerificationPath(step.words[1], step.words[2].substr(2));
        return;
    case ReplayStep::Render:
        capture(logPath_.parent_path() / utf8Path(step.words[1]));
        return;
    case ReplayStep::Save:
    case ReplayStep::Open:
        return checkpointStep(step);
    }
}

// As script work, as the game's buttons run it (the host is the worker's while it runs), once
// the idle step under way has ended.
void VerificationRun::checkpointStep(const ReplayStep& step) {
    GameHost& host = app_.host();
    const std::filesystem::path path = utf8Path(step.words[1]);
    if (step.kind == ReplayStep::Save)
        return app_.queueScript([&host, path] { host.runCheckpointOperation(path, true); }, WorkKind::Menu);
    app_.queueScript(
        [&host, path, compare = step.sameStateAsFile] {
            host.runCheckpointOperation(path, false);
            if (compare) requireSameStateAsFile(host, path);
        },
        WorkKind::Menu);
}

} // namespace vorn
