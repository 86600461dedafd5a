/*
 * Runs a script task on a worker thread while the main thread answers the requests it raises, with
 * the shared state guarded by one mutex. The open request sits in current_: tick ends Choices and
 * Captions by time, and the input methods end requests by id. An idle animation or a repeat first
 * copies the open Choice to saved_, then plays a Line in its place. Stopping sets a flag, wakes
 * the worker and joins it, and must happen before a new run starts or the session goes away.
 */
#include "game/dialogue/dialogue_session.hpp"

#include "game/script/script_error.hpp"
#include "game/script/script_vm.hpp"

#include <limits>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace vorn {

DialogueSession::DialogueSession(ScriptVM& vm, TextTest lineAvailable, const std::array<PuppetIdle, 4>& idles,
                                 std::uint32_t seed, TextTest replyVoiced, Binder binder)
    : vm_(vm), replyVoiced_(std::move(replyVoiced)), lineAvailable_(std::move(lineAvailable)), random_(seed) {
    // Reads the member, because the parameter of nearly the same name has already been moved from.
    loadIdles(idles, lineAvailable_);
    bindBuiltins(binder);
}

DialogueSession::~DialogueSession() {
    try {
        // The worker is joined before the builtins are unbound, so that no run is still going when
        // they disappear.
        stopWorker();
    } catch (...) {
        // Only a session destroyed on its own worker gets here; the thread object's own
        // destructor then leaves it be.
    }
    for (const std::uint16_t opcode : opcodes) vm_.unbindBuiltin(opcode);
}

// ---- The worker.

void DialogueSession::startWorker(Task task) {
    stopWorker();
    {
        // Reset before the thread exists: a short task may finish at once, and clearing finished_
        // afterwards would wipe out its result.
        const std::lock_guard lock(mutex_);
        stopping_ = false;
        finished_ = false;
        errorText_.clear();
        statistics_ = {};
    }
    try {
        worker_ = std::make_unique<ScriptThread>([this, task = std::move(task)] { runTask(task); });
    } catch (...) {
        const std::lock_guard lock(mutex_);
        finished_ = true; // no run started, so none is active
        throw;
    }
}

void DialogueSession::runTask(const Task& task) {
    {
        const std::lock_guard lock(mutex_);
        // Lets stopWorker recognise a call made from inside the task.
        workerId_ = std::this_thread::get_id();
    }
    std::string error;
    try {
        task();
    } catch (const Cancelled&) {
        // The session stopped the run while it waited: nothing to report.
    } catch (const std::exception& failure) {
        error = failure.what();
        // An empty message is replaced, so an empty errorText_ after a run means that it ended
        // normally or was cancelled.
        if (error.empty()) error = "script work failed";
    } catch (...) {
        error = "script work failed";
    }
    // Error text and finished_ change under one lock, so a caller that sees the run finished then
    // reads its final error.
    const std::lock_guard lock(mutex_);
    errorText_ = std::move(error);
    finished_ = true;
    workerId_ = {};
    wake_.notify_all();
}

void DialogueSession::stopWorker() {
    bool onWorker = false;
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        current_ = {};
        saved_ = {};
        replayList_.clear();
        wake_.notify_all();
        onWorker = workerId_ == std::this_thread::get_id();
    }
    // The worker cannot join itself; it learns so without touching the thread object,
    // which belongs to the main thread.
    if (onWorker) throw std::system_error(std::make_error_code(std::errc::resource_deadlock_would_occur));
    // Joined with the mutex released, since runTask needs it for its last step and would otherwise
    // deadlock with this thread.
    if (worker_) {
        worker_->join();
        worker_.reset();
    }
}

bool DialogueSession::finished() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

std::string DialogueSession::errorText() const {
    const std::lock_guard lock(mutex_);
    return errorText_;
}

// ---- Timing.

void DialogueSession::tick(std::uint64_t tick60, std::uint32_t milliseconds) {
    const std::lock_guard lock(mutex_);
    // A Line has no deadline here; it ends through answerValue or interrupt. The tick counter
    // stands still meanwhile.
    if (!current_.present || current_.kind == DialogueRequest::Line) return;
    // Clocks start at the first tick that sees the request, not when it was raised. A timeout of
    // 600 first seen at tick 1000 gives deadline 1600.
    if (!started_) {
        lastTick_ = tickCounter_ = tick60;
        // A negative timeout never expires, however long the machine has been up.
        deadlineTick_ = current_.timeout < 0 ? std::numeric_limits<std::uint64_t>::max()
                                             : tick60 + static_cast<std::uint64_t>(current_.timeout);
        startMs_ = milliseconds;
        deadlineMs_ = milliseconds + static_cast<std::uint32_t>(current_.duration);
        started_ = true;
        if (current_.kind == DialogueRequest::Choice) {
            idlesDisabled_ = parameters_[7] != 0;
            // Every slot draws a delay, even a disabled one, so the number of random draws does
            // not depend on which idles are available.
            for (IdleSlot& slot : idles_) {
                slot.nextDelay = random_.idleDelay(slot.first, slot.second);
                slot.lastTick = tick60;
            }
        }
    }
    if (current_.kind == DialogueRequest::Choice) {
        // The scan resumes after the slot that played last, so other slots that are due get their
        // turn before an earlier one repeats. A pass that plays nothing starts over at slot 0.
        for (std::size_t i = idleScan_; i < idles_.size(); ++i) {
            IdleSlot& slot = idles_[i];
            if (!slot.enabled || idlesDisabled_) continue;
            if (static_cast<std::int64_t>(tickCounter_ - slot.lastTick) < slot.nextDelay) continue;
            slot.nextDelay = random_.idleDelay(slot.first, slot.second);
            slot.lastTick = tickCounter_;
            idleScan_ = i + 1;
            saved_ = current_;
            ++statistics_.idlesPlayed;
            playEngineLine(slot.name, DialogueRequest::Idle);
            return;
        }
        idleScan_ = 0;
        // The counter moves by at most one per call, however far tick60 jumped, so a stall does
        // not use up the player's time to choose.
        if (tick60 != lastTick_) {
            ++tickCounter_;
            lastTick_ = tick60;
        }
        // The comparison is strict: with deadline 1600 the Choice times out when the counter
        // reaches 1601. The script gets -2, which differs from the -1 of a dismissed Choice.
        if (tickCounter_ > deadlineTick_) answerLocked(-2, -1);
        return;
    }
    // Caption. The 32-bit clock wraps every 49 days; compare by distance, not by value.
    if (static_cast<std::int32_t>(milliseconds - deadlineMs_) >= 0) answerLocked(0, -1);
}

// ---- Player input.

bool DialogueSession::answerValue(std::uint64_t id, std::int32_t value) {
    const std::lock_guard lock(mutex_);
    if (!isCurrent(id)) return false;
    switch (current_.kind) {
    case DialogueRequest::Line:
        if (value != 0) return false;
        // Only a Said line answers the script directly. The other purposes finish through
        // completeLine, where false means played out and true, passed by interrupt, means cut
        // short.
        if (current_.purpose == DialogueRequest::Said)
            answerLocked(0, -1);
        else
            completeLine(false);
        return true;
    case DialogueRequest::Choice:
        // -1 is accepted whether or not a choice carries that value.
        if (value == -1) {
            answerLocked(-1, -1);
            return true;
        }
        // When choices share a value the first one wins; chooseIndex can tell them apart.
        for (std::size_t i = 0; i < current_.choices.size(); ++i)
            if (current_.choices[i].value == value) {
                chooseLocked(i);
                return true;
            }
        return false;
    default:
        return false;
    }
}

bool DialogueSession::chooseIndex(std::uint64_t id, std::int32_t index) {
    const std::lock_guard lock(mutex_);
    if (!isCurrent(id) || current_.kind != DialogueRequest::Choice) return false;
    if (index < 0 || static_cast<std::size_t>(index) >= current_.choices.size()) return false;
    chooseLocked(static_cast<std::size_t>(index));
    return true;
}

bool DialogueSession::interrupt(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    if (!isCurrent(id) || current_.kind != DialogueRequest::Line) return false;
    if (current_.purpose == DialogueRequest::Said)
        answerLocked(-1, -1);
    else
        completeLine(true);
    return true;
}

bool DialogueSession::repeatLines(std::uint64_t id) {
    const std::lock_guard lock(mutex_);
    if (!isCurrent(id) || current_.kind != DialogueRequest::Choice || recentLines_.empty()) return false;
    // The Choice is kept aside while the replay runs. If the last reply has a voice it is heard
    // first, otherwise the replay begins with the first recent line.
    saved_ = current_;
    replayList_ = recentLines_;
    replayPosition_ = 0;
    skip_ = false;
    ++statistics_.repeats;
    // The index is -1 while no reply has been given, and replyVoiced_ may be an empty function, so
    // both are tested before use.
    if (lastReplyIndex_ >= 0 && lastReplyIndex_ < static_cast<std::int32_t>(replyCapacity) && replyVoiced_ &&
        replyVoiced_(replies_[static_cast<std::size_t>(lastReplyIndex_)].text))
        playEngineLine(replies_[static_cast<std::size_t>(lastReplyIndex_)].text, DialogueRequest::ReplyReplayed);
    else
        playEngineLine(replayList_.front(), DialogueRequest::Replayed);
    return true;
}

bool DialogueSession::captionShown(std::uint64_t id, std::size_t visibleBytes) {
    const std::lock_guard lock(mutex_);
    if (!isCurrent(id) || current_.kind != DialogueRequest::Caption || visibleBytes > current_.text.size())
        return false;
    // Integer arithmetic, where an odd last byte adds nothing: 40 or 41 visible bytes give (20 *
    // 50 + 3000) / 3 = 1333 milliseconds.
    current_.duration = static_cast<std::int32_t>((visibleBytes / 2 * 50 + 3000) / 3);
    // Counted from the caption's start, so a late report does not prolong it. If the clock has not
    // started, tick will use the new duration.
    if (started_) deadlineMs_ = startMs_ + static_cast<std::uint32_t>(current_.duration);
    return true;
}

DialogueRequest DialogueSession::currentRequest() const {
    const std::lock_guard lock(mutex_);
    return current_;
}

// ---- Puppets and parameters.

void DialogueSession::setPuppet(const std::array<PuppetIdle, 4>& idles, const TextTest& idleAvailable,
                                TextTest replyVoiced) {
    const std::lock_guard lock(mutex_);
    // Checked before anything changes, so a refused call leaves the old puppet's state whole.
    if (current_.present) throw std::runtime_error("cannot replace a puppet with an unanswered dialogue request");
    replyVoiced_ = std::move(replyVoiced);
    replyCount_ = 0;
    lastReplies_.clear();
    lastReplyIndex_ = -1;
    recentLines_.clear();
    replayList_.clear();
    idleScan_ = 0;
    replayPosition_ = 0;
    saved_ = {};
    skip_ = false;
    started_ = false;
    idlesDisabled_ = false;
    statistics_ = {};
    // Parameters and the random generator are not reset and carry over to the new puppet. The
    // idleAvailable test is used only during this call.
    loadIdles(idles, idleAvailable);
}

void DialogueSession::loadIdles(const std::array<PuppetIdle, 4>& idles, const TextTest& available) {
    for (std::size_t i = 0; i < idles_.size(); ++i) {
        idles_[i] = {idles[i].name, idles[i].first, idles[i].second, false, 0, 0};
        // Availability is decided once, here. Without a test every named idle is enabled, and an
        // unnamed slot stays off.
        idles_[i].enabled = !idles[i].name.empty() && (!available || available(idles[i].name));
    }
}

void DialogueSession::setPuppetPresent(PresenceTest puppetPresent) {
    const std::lock_guard lock(mutex_);
    if (!finished_) throw std::runtime_error("cannot change puppet presence during an active script");
    puppetPresent_ = std::move(puppetPresent);
}

namespace {

// Scripts number parameters from 1, so the parameters_[7] that tick reads is parameter 8.
std::size_t parameterIndex(std::int32_t slot) {
    if (slot < 1 || slot > 8) throw ScriptError(14, "invalid puppet parameter");
    return static_cast<std::size_t>(slot - 1);
}

} // namespace

std::int16_t DialogueSession::puppetParameter(std::int32_t slot) const {
    const std::size_t index = parameterIndex(slot);
    const std::lock_guard lock(mutex_);
    return parameters_[index];
}

void DialogueSession::setPuppetParameter(std::int32_t slot, std::int32_t value) {
    const std::size_t index = parameterIndex(slot);
    const std::lock_guard lock(mutex_);
    // Keeps the low 16 bits instead of rejecting large values: 65535 is stored as -1 and 70000 as
    // 4464.
    parameters_[index] = static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

std::vector<std::uint32_t> DialogueSession::dialogueSnapshot() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::uint32_t> words;
    words.reserve(snapshotWords);
    // Widened through 16 bits unsigned, so -1 is saved as 65535. Sign extension would give a word
    // that restoreDialogue refuses.
    for (const std::int16_t parameter : parameters_) words.push_back(static_cast<std::uint16_t>(parameter));
    for (const std::int32_t word : random_.words) words.push_back(static_cast<std::uint32_t>(word));
    words.push_back(random_.index);
    return words;
}

void DialogueSession::restoreDialogue(const std::vector<std::uint32_t>& words) {
    // The size test comes first because back() needs a non-empty vector. Everything is validated
    // before the first write, so a bad checkpoint changes nothing.
    bool valid = words.size() == snapshotWords && words.back() < DialogueRandom::wordCount;
    for (std::size_t i = 0; valid && i < parameters_.size(); ++i) valid = words[i] <= 0xFFFF;
    if (!valid) throw std::runtime_error("invalid dialogue checkpoint");
    const std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < parameters_.size(); ++i)
        parameters_[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(words[i]));
    for (std::size_t i = 0; i < DialogueRandom::wordCount; ++i)
        random_.words[i] = static_cast<std::int32_t>(words[parameters_.size() + i]);
    // The generator's index is the last word, after the parameters and the 55 state words,
    // matching the order dialogueSnapshot writes.
    random_.index = words.back();
}

DialogueStatistics DialogueSession::statistics() const {
    const std::lock_guard lock(mutex_);
    return statistics_;
}

} // namespace vorn
