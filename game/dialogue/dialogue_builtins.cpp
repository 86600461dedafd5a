// The eight dialogue builtins, run by scripts on the worker thread, and the hand-off of a
// request to the main thread.

#include "game/dialogue/dialogue_session.hpp"

#include "game/script/script_error.hpp"
#include "game/script/script_vm.hpp"

namespace vorn {

namespace {

using Arguments = std::vector<ScriptValue>;

} // namespace

// With a binder, all eight builtins go to it; without one they go straight to the session's own
// VM. Each lambda holds `this`, so the session must outlive every table that keeps them.
void DialogueSession::bindBuiltins(const Binder& binder) {
    const auto bind = [&](std::uint16_t opcode, ScriptBuiltin builtin) {
        if (binder)
            binder(opcode, std::move(builtin));
        else
            vm_.bindBuiltin(opcode, std::move(builtin));
    };
    bind(20001, [this](const Arguments& args, bool) { return randomNumber(args); });
    bind(16049, [this](const Arguments& args, bool wantValue) { return puppetParameterCommand(args, wantValue); });
    bind(12043, [this](const Arguments& args, bool) { return say(args); });
    bind(12041, [this](const Arguments& args, bool) { return clearReplies(args); });
    bind(12044, [this](const Arguments& args, bool) { return addReply(args); });
    bind(12083, [this](const Arguments& args, bool) { return shuffleReplies(args); });
    bind(20107, [this](const Arguments& args, bool) { return replyCount(args); });
    bind(20028, [this](const Arguments& args, bool) { return ask(args); });
}

// In this order: a puppet is open, the argument count, the argument kinds.
void DialogueSession::checkCommand(const Arguments& args, std::initializer_list<std::int32_t> kinds) const {
    PresenceTest puppetPresent;
    {
        // The test is copied under the mutex but called after its release, so it never runs with
        // the mutex held. When no test is set, a puppet counts as open.
        const std::lock_guard lock(mutex_);
        puppetPresent = puppetPresent_;
    }
    if (puppetPresent && !puppetPresent()) throw ScriptError(45, "no puppet open");
    if (args.size() != kinds.size()) throw ScriptError(14, "invalid dialogue argument count");
    std::size_t i = 0;
    // The size comparison above keeps `args[i++]` in range, so it has to stay ahead of this loop.
    for (const std::int32_t kind : kinds)
        if (args[i++].kind != kind) throw ScriptError(14, "invalid dialogue argument type");
}

// The worker waits here until the main thread answers, or until the session stops: then
// Cancelled unwinds the script, even when the stop cleared the request on its way out.
std::int32_t DialogueSession::post(DialogueRequest request) {
    // Takes the mutex itself, so callers must have let go of it. Publishes the request as current_
    // and sleeps until the answering side stores result_ and clears current_.
    std::unique_lock lock(mutex_);
    if (stopping_) throw Cancelled{};
    request.id = ++requestCounter_;
    request.present = true;
    started_ = false;
    idleScan_ = 0;
    current_ = std::move(request);
    // The state is tested again after each wake, since a wake alone does not mean that an answer
    // came. Testing before the first wait also means an earlier change cannot be missed.
    for (;;) {
        if (stopping_) throw Cancelled{};
        if (!current_.present) break;
        wake_.wait(lock);
    }
    return result_;
}

// The generator is shared with shuffleReplies, so each draw here moves the sequence that a later
// shuffle uses.
ScriptValue DialogueSession::randomNumber(const Arguments& args) {
    checkCommand(args, {ScriptValue::Integer});
    const std::lock_guard lock(mutex_);
    return makeInteger(random_.draw(args[0].number));
}

// One builtin both reads and writes: a call whose value is wanted takes the slot alone, a call as
// a statement takes slot and new value.
ScriptValue DialogueSession::puppetParameterCommand(const Arguments& args, bool wantValue) {
    if (wantValue)
        checkCommand(args, {ScriptValue::Integer});
    else
        checkCommand(args, {ScriptValue::Integer, ScriptValue::Integer});
    const std::int32_t slot = args[0].number;
    if (slot < 1 || slot > 8) throw ScriptError(14, "invalid puppetparam slot");
    const std::lock_guard lock(mutex_);
    std::int16_t& parameter = parameters_[static_cast<std::size_t>(slot - 1)];
    // Keeps the low 16 bits as a signed number: 70000 is stored as 4464 and 40000 as -25536. The
    // value returned is the stored one.
    if (!wantValue) parameter = static_cast<std::int16_t>(static_cast<std::uint16_t>(args[1].number));
    return makeInteger(parameter);
}

// Blocks the script until the line or caption is done, unless a skip is in force. The mutex is
// held in short scopes because post locks it again.
ScriptValue DialogueSession::say(const Arguments& args) {
    checkCommand(args, {ScriptValue::String});
    const std::string& text = args[0].text;
    if (lineAvailable_ && !lineAvailable_(text)) {
        // No line to play: the words are shown as a caption for a time that grows with them.
        DialogueRequest caption;
        caption.kind = DialogueRequest::Caption;
        caption.text = text;
        // Whole-number arithmetic: 40 bytes give (20 * 50 + 3000) / 3 = 1333, and an empty text
        // still gives 1000. An odd last byte adds nothing.
        caption.duration = static_cast<std::int32_t>((text.size() / 2 * 50 + 3000) / 3);
        post(std::move(caption));
        return makeInteger(0);
    }
    {
        const std::lock_guard lock(mutex_);
        // Keeps the first three lines since the list was last cleared, not the latest three. A
        // line is noted even when the skip below passes over it.
        if (recentLines_.size() < 3) recentLines_.push_back(text);
        if (skip_) {
            // The player skipped a line: the rest of the speech passes until the next question.
            ++statistics_.saysSkipped;
            return makeInteger(0);
        }
    }
    DialogueRequest line;
    line.kind = DialogueRequest::Line;
    line.text = text;
    // completeLine answers -1 for a skipped line; the flag then makes the following says return at
    // once until ask clears it.
    if (post(std::move(line)) == -1) {
        const std::lock_guard lock(mutex_);
        skip_ = true;
    }
    return makeInteger(0);
}

// Resetting the count is enough: the old entries stay in the array and addReply writes over them.
ScriptValue DialogueSession::clearReplies(const Arguments& args) {
    checkCommand(args, {});
    const std::lock_guard lock(mutex_);
    replyCount_ = 0;
    return makeInteger(0);
}

ScriptValue DialogueSession::addReply(const Arguments& args) {
    checkCommand(args, {ScriptValue::String, ScriptValue::Integer});
    const std::lock_guard lock(mutex_);
    // Checked before the write, so a full list stays as it was when the error is thrown.
    if (replyCount_ == replyCapacity) throw ScriptError(46, "dialogue choice capacity exceeded");
    replies_[replyCount_++] = {args[0].text, args[1].number};
    return makeInteger(0);
}

// Mixes the replies in place by random pair swaps, five per reply: three replies take 15 swaps and
// 30 draws. With fewer than two replies the generator is left untouched.
ScriptValue DialogueSession::shuffleReplies(const Arguments& args) {
    checkCommand(args, {});
    const std::lock_guard lock(mutex_);
    if (replyCount_ < 2) return makeInteger(0);
    const auto count = static_cast<std::int32_t>(replyCount_);
    for (std::int32_t swap = 0; swap < count * 5; ++swap) {
        const std::int32_t a = random_.draw(count);
        const std::int32_t b = random_.draw(count);
        // Draws count from 1, hence the `- 1`. Both may name the same reply, which leaves the
        // order unchanged.
        std::swap(replies_[static_cast<std::size_t>(a - 1)], replies_[static_cast<std::size_t>(b - 1)]);
    }
    return makeInteger(0);
}

ScriptValue DialogueSession::replyCount(const Arguments& args) {
    checkCommand(args, {});
    const std::lock_guard lock(mutex_);
    return makeInteger(static_cast<std::int32_t>(replyCount_));
}

// Offers the collected replies and returns the chosen one's value, or -1 when the player skips an
// engine line that had displaced the question. The replies are copied, not used up, so the next
// question offers them again unless the script clears them.
ScriptValue DialogueSession::ask(const Arguments& args) {
    checkCommand(args, {ScriptValue::Integer});
    DialogueRequest question;
    question.kind = DialogueRequest::Choice;
    question.timeout = args[0].number;
    {
        const std::lock_guard lock(mutex_);
        skip_ = false;
        question.choices.assign(replies_.begin(), replies_.begin() + static_cast<std::ptrdiff_t>(replyCount_));
    }
    return makeInteger(post(std::move(question)));
}

} // namespace vorn
