// The player's keys and clicks: used by an open conversation, started as script work,
// buffered while a script runs, or dropped, and the idle step between them.

#include "game/app/application.hpp"

#include "game/app/key_names.hpp"

namespace vorn {

namespace {

// Handled in keyDown itself, so it never reaches the buffer, a conversation or a script.
constexpr std::int32_t fullscreenKey = 122; // F11
constexpr std::int32_t returnKey = 13;
constexpr std::int32_t spaceKey = 32;
constexpr std::int32_t captionKey = 84; // T
// Once eight keys wait, later ones are lost; the oldest are kept, so they still run in the order
// typed.
constexpr std::size_t keyBufferCapacity = 8;
constexpr std::int64_t idleIntervalNanoseconds = 50'000'000;
// Game rows 0 to 263 belong to the view; a click at y 264 is already on the panel.
constexpr std::int32_t worldViewHeight = 264; // the set's view above the flat's panel

} // namespace

// An answered or skipped request may still be reported as present by the session. Comparing its id
// with closedRequest_ is what stops it from taking input a second time.
bool Application::dialogueTableShown() const {
    const DialogueRequest request = dialogue_->session().currentRequest();
    return request.present && request.id != closedRequest_;
}

// Storing the id instead of a flag means nothing has to be reset: a later request has another id
// and shows by itself.
void Application::closeReplyTable() {
    const DialogueRequest request = session().currentRequest();
    if (request.present) closedRequest_ = request.id;
    replyPress_ = {};
}

void Application::skipSpokenLine() {
    const DialogueRequest request = session().currentRequest();
    mixer_->stopVoice();
    session().interrupt(request.id);
    closeReplyTable();
}

// Rows are counted downward from replyRowTop. With three choices rows 0 to 2 can be hit, and a
// point further down gives none.
std::optional<std::int32_t> Application::replyRowAt(std::int32_t x, std::int32_t y) const {
    const DialogueRequest request = dialogue_->session().currentRequest();
    if (!request.present || request.kind != DialogueRequest::Choice) return std::nullopt;
    const std::optional<GamePoint> point = clientToGame(viewport(), x, y);
    // Points above the table must go before the division, which rounds toward zero and would turn
    // a small negative offset into row 0.
    if (!point || point->y < replyRowTop) return std::nullopt;
    const std::int32_t row = (point->y - replyRowTop) / replyRowHeight;
    if (row >= static_cast<std::int32_t>(request.choices.size())) return std::nullopt;
    return row;
}

void Application::keyDown(std::int32_t code, bool isRepeat) {
    // Recorded ahead of every return below, because dispatchBuffered and the modifier queries read
    // this table whatever becomes of the key itself.
    if (code >= 0 && code < 256) keysDown_[static_cast<std::size_t>(code)] = true;
    if (code == fullscreenKey) {
        // Repeats are ignored, or holding the key would flip the window back and forth.
        if (!isRepeat && window_ != nullptr) window_->toggleFullscreen();
        return;
    }
    ++counters_.keys;
    // A key press cancels a half-made mouse choice: the release that follows finds no active press
    // and picks nothing.
    replyPress_ = {};
    if (!dialogueTableShown()) {
        if (startupPhase_) return;
        if (!busy_) return dispatchKey(code, isRepeat);
        // At most one repeat per key waits, so a held key cannot fill the buffer. First presses
        // are not merged.
        if (isRepeat) {
            for (const BufferedKey& key : bufferedKeys_)
                if (key.code == code && key.isRepeat) return;
        }
        if (bufferedKeys_.size() >= keyBufferCapacity) return;
        bufferedKeys_.push_back({code, isRepeat});
        return;
    }
    if (isRepeat) return;
    const DialogueRequest request = session().currentRequest();
    if (request.kind == DialogueRequest::Line) {
        if (code == escapeKey || code == spaceKey) {
            skipSpokenLine();
        } else if (code == captionKey) {
            display_.showLineText();
            if (window_ != nullptr) window_->invalidate();
        }
    } else if (request.kind == DialogueRequest::Choice) {
        if (code == returnKey) {
            // The table stays open here, since the question is still unanswered.
            session().repeatLines(request.id);
        } else if (code >= '1' && code <= '5') {
            // Key '1' gives index 0. With three choices, '4' gives index 3 and is ignored.
            const std::int32_t index = code - '1';
            if (index < static_cast<std::int32_t>(request.choices.size())) {
                session().chooseIndex(request.id, index);
                closeReplyTable();
            }
        } else if (code == escapeKey) {
            // The table closes only if the session accepts -1 as an answer; otherwise the player
            // still has to choose.
            if (session().answerValue(request.id, -1)) closeReplyTable();
        }
    }
}

void Application::keyUp(std::int32_t code) {
    if (code >= 0 && code < 256) keysDown_[static_cast<std::size_t>(code)] = false;
}

void Application::dispatchKey(std::int32_t code, bool isRepeat) {
    if (code == escapeKey || code == helpKey) {
        // Holding Escape or F1 asks for the menu action once.
        if (!isRepeat) menuAction(code == escapeKey ? "close" : "help");
        return;
    }
    const std::optional<std::string> name = keyName(code);
    if (!name) return;
    startScript([this, key = *name, isRepeat] { host_->keyEvent(key, isRepeat); }, WorkKind::Key);
}

void Application::menuAction(const std::string& action) {
    startScript([this, action] { host_->menuAction(action); }, WorkKind::Menu);
}

// The position is kept in client pixels and converted with the current viewport whenever it is
// used.
void Application::mouseMove(std::int32_t x, std::int32_t y) {
    pointerX_ = x;
    pointerY_ = y;
    if (replyPress_.active) {
        // An empty row compares unequal to any number, so leaving the table clears onRow and
        // coming back sets it again.
        replyPress_.onRow = replyRowAt(x, y) == replyPress_.row;
        if (window_ != nullptr) window_->invalidate();
    }
}

void Application::click(std::int32_t x, std::int32_t y) {
    pointerX_ = x;
    pointerY_ = y;
    // Set, with the capture, before the point is checked: a press that maps to no game point still
    // counts as held until release.
    held_ = true;
    if (window_ != nullptr) window_->captureMouse(true);
    const PresentRect view = viewport();
    const std::optional<GamePoint> point = clientToGame(view, x, y);
    if (!point) return;
    ++counters_.presses;
    if (dialogueTableShown()) {
        const DialogueRequest request = session().currentRequest();
        if (request.kind != DialogueRequest::Choice) return skipSpokenLine();
        if (point->y >= replyRowTop) {
            if (const std::optional<std::int32_t> row = replyRowAt(x, y)) {
                // The press only marks the row. The choice is made in release, if the pointer is
                // then over the same row of the same request.
                replyPress_ = {true, request.id, *row, true};
                log_->write("reply press serial=" + std::to_string(request.id) + " row=" + std::to_string(*row) + "\n");
                if (window_ != nullptr) window_->invalidate();
            }
        } else {
            session().repeatLines(request.id);
        }
        return;
    }
    if (startupPhase_) return;
    // The target is looked up at press time, so a click that has to wait remembers what the player
    // saw, not what the script draws later.
    WorldHit hit = hitTest(point->x, point->y);
    if (busy_) {
        // One click waits at a time; further ones are dropped until it is dispatched or cancelled.
        if (bufferedClick_) return;
        bufferedClick_ = BufferedClick{point->x, point->y, std::move(hit.kind), std::move(hit.name), signature_};
        ++counters_.clicksBuffered;
        return;
    }
    startMouseDown(point->x, point->y, std::move(hit.kind), std::move(hit.name));
}

void Application::startMouseDown(std::int32_t x, std::int32_t y, std::string kind, std::string name) {
    startScript([this, x, y, kind = std::move(kind), name = std::move(name)] { host_->mouseDown(x, y, kind, name); },
                WorkKind::Click);
}

// Judged by the flat recorded at the press, not the present one.
bool Application::inMainPanelWorld(const BufferedClick& click) const {
    return click.signature.flat == "mainpanel" && click.y < worldViewHeight && click.kind != "button";
}

void Application::release(std::int32_t x, std::int32_t y) {
    pointerX_ = x;
    pointerY_ = y;
    // Cleared before the capture is given up at the end: captureLost discards the waiting click
    // only while held_ is set, so a normally released click survives.
    held_ = false;
    if (bufferedClick_) {
        const std::optional<GamePoint> point = clientToGame(viewport(), x, y);
        if (!point) {
            bufferedClick_.reset();
        } else if (!inMainPanelWorld(*bufferedClick_)) {
            const WorldHit hit = hitTest(point->x, point->y);
            if (hit.kind != bufferedClick_->kind || hit.name != bufferedClick_->name) bufferedClick_.reset();
        }
    }
    if (replyPress_.active) {
        const ReplyPress press = replyPress_;
        replyPress_ = {};
        const DialogueRequest request = session().currentRequest();
        // The request may have changed while the button was down, hence the comparison of ids.
        // Matching press.row also keeps the index below inside the choices.
        if (request.present && request.id == press.serial && replyRowAt(x, y) == press.row) {
            log_->write("reply release serial=" + std::to_string(press.serial) + " row=" + std::to_string(press.row) +
                        " id=" + std::to_string(request.choices[static_cast<std::size_t>(press.row)].value) + "\n");
            session().chooseIndex(request.id, press.row);
            closeReplyTable();
        }
        if (window_ != nullptr) window_->invalidate();
    }
    if (window_ != nullptr) window_->captureMouse(false);
}

void Application::mouseLeave() {
    pointerX_ = -1;
    pointerY_ = -1;
}

void Application::captureLost() {
    // Losing the capture with the button still down means the click was never finished.
    if (held_) bufferedClick_.reset();
    held_ = false;
    replyPress_ = {};
    if (window_ != nullptr) window_->invalidate();
}

void Application::focusLost() {
    // Key releases go to another window once the focus is gone, so keys left marked as down would
    // seem held for good.
    keysDown_.fill(false);
    bufferedKeys_.clear();
    bufferedClick_.reset();
    pointerX_ = -1;
    pointerY_ = -1;
    replyPress_ = {};
    held_ = false;
    if (window_ != nullptr) window_->captureMouse(false);
}

// Starts at most one piece of work per call, in a fixed order: queued work, the waiting click,
// waiting keys, then the idle step.
void Application::dispatchBuffered() {
    if (queuedWork_) {
        QueuedWork queued = std::move(*queuedWork_);
        queuedWork_.reset();
        return startScript(std::move(queued.work), queued.kind);
    }
    if (bufferedClick_) {
        const BufferedClick click = std::move(*bufferedClick_);
        bufferedClick_.reset();
        const WorldSignature now = worldSignature();
        // A click on the flat only needs the same flat to be showing. One in the main panel's
        // world view also needs the same view, or it would hit whatever has moved under that
        // point.
        const bool stillThere =
            now.flat == click.signature.flat && (!inMainPanelWorld(click) || now.sameView(click.signature));
        if (stillThere) {
            ++counters_.bufferedDispatched;
            startMouseDown(click.x, click.y, click.kind, click.name);
        }
        // A stale click still uses up this turn; keys and the idle step wait for the next call.
        return;
    }
    while (!bufferedKeys_.empty()) {
        const BufferedKey key = bufferedKeys_.front();
        bufferedKeys_.pop_front();
        if (!key.isRepeat) return dispatchKey(key.code, false);
        // A waiting repeat counts only while its key is still down. Otherwise it is dropped and
        // the loop tries the next key.
        if (key.code >= 0 && key.code < 256 && keysDown_[static_cast<std::size_t>(key.code)])
            return dispatchKey(key.code, true);
    }
    const std::int64_t now = clock_();
    // With the last idle step at 100 ms, a call at 130 ms does nothing and one at 150 ms runs. The
    // flag lets the first step through, when lastIdle_ means nothing yet.
    if (!idleEverRun_ || now - lastIdle_ >= idleIntervalNanoseconds) idleAtPointer();
}

void Application::idleAtPointer() {
    // Stamped before the script starts, so the interval runs from start to start.
    lastIdle_ = clock_();
    idleEverRun_ = true;
    std::int32_t x = -1, y = -1;
    WorldHit hit{"none", "none"};
    if (const std::optional<GamePoint> point = clientToGame(viewport(), pointerX_, pointerY_)) {
        x = point->x;
        y = point->y;
        hit = hitTest(x, y);
    }
    startScript([this, x, y, kind = hit.kind, name = hit.name] { host_->idleStep(x, y, kind, name); }, WorkKind::Idle);
}

} // namespace vorn
