#pragma once
// DialogueSession: runs every piece of script work on its worker thread and turns the
// scripts' "say" and "ask" into requests that the main thread shows and answers.
//
//   DialogueSession session(vm, lineAvailable, idles, seed, replyVoiced, binder);
//   session.startWorker([&] { host.boot(); });
//   // each frame, on the main thread:
//   session.tick(tick60, milliseconds);
//   const DialogueRequest request = session.currentRequest();   // a copy, to paint
//   session.chooseIndex(request.id, row);                       // the player's input
//   if (session.finished()) report(session.errorText());
//
// Threads. The worker blocks inside a say or ask until the main thread answers; the two
// meet only through the state below, guarded by one mutex and one condition variable,
// and only copies cross (a request out, an answer in). `stopWorker` wakes a waiting
// worker, whose builtin then throws Cancelled so the script unwinds completely.
//
// Section index
//   the worker, main-thread input, timing, puppets ..... dialogue_session.cpp
//   completing lines and answering (under the lock) .... dialogue_answers.cpp
//   the eight builtins and posting requests ............ dialogue_builtins.cpp

#include "game/dialogue/dialogue_random.hpp"
#include "game/dialogue/dialogue_request.hpp"
#include "game/formats/puppet.hpp"
#include "game/script/script_call.hpp"
#include "game/script/script_thread.hpp"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn {

class ScriptVM;

class DialogueSession {
public:
    using TextTest = std::function<bool(const std::string&)>;
    using PresenceTest = std::function<bool()>;
    using Task = std::function<void()>;
    // Binds one builtin; the game binds through the host so failures carry its prefix.
    using Binder = std::function<void(std::uint16_t opcode, ScriptBuiltin builtin)>;

    static constexpr std::array<std::uint16_t, 8> opcodes{20001, 16049, 12043, 12041, 12044, 12083, 20107, 20028};
    static constexpr std::size_t replyCapacity = 5;
    static constexpr std::size_t snapshotWords = 64;

    // Seeds the generator, loads the idles and binds the eight builtins into `vm` (through
    // `binder` when given). Either test may be empty.
    DialogueSession(ScriptVM& vm, TextTest lineAvailable, const std::array<PuppetIdle, 4>& idles,
                    std::uint32_t seed, TextTest replyVoiced, Binder binder = {});
    // Stops the worker and unbinds the builtins.
    ~DialogueSession();
    DialogueSession(const DialogueSession&) = delete;
    DialogueSession& operator=(const DialogueSession&) = delete;

    // ---- The worker (main thread).
    // Stops any run, then runs `task` on a new thread with the script stack. Cancelled ends
    // a run silently; a standard exception's message becomes the error text.
    void startWorker(Task task);
    // Ends the run: a waiting script unwinds with Cancelled; then joins. Called on the
    // worker itself: the standard resource-deadlock system error.
    void stopWorker();
    bool finished() const;       // true too before the first run
    std::string errorText() const; // empty after a normal or cancelled end

    // ---- Main-thread operations. Answers name the request id; a stale id is rejected.
    // `tick60` counts sixtieths of a second, `milliseconds` is the 32-bit clock.
    void tick(std::uint64_t tick60, std::uint32_t milliseconds);
    bool answerValue(std::uint64_t id, std::int32_t value);
    bool chooseIndex(std::uint64_t id, std::int32_t index);
    bool interrupt(std::uint64_t id);
    bool repeatLines(std::uint64_t id);
    // A Caption's duration from the bytes the window could show of it.
    bool captionShown(std::uint64_t id, std::size_t visibleBytes);
    DialogueRequest currentRequest() const;

    // A puppet opened or closed (four empty idles for none). "cannot replace a puppet with
    // an unanswered dialogue request" while a request is open.
    void setPuppet(const std::array<PuppetIdle, 4>& idles, const TextTest& idleAvailable, TextTest replyVoiced);
    // "cannot change puppet presence during an active script" while a run is active.
    void setPuppetPresent(PresenceTest puppetPresent);

    // Slots 1 to 8; ScriptError 14 "invalid puppet parameter" otherwise.
    std::int16_t puppetParameter(std::int32_t slot) const;
    void setPuppetParameter(std::int32_t slot, std::int32_t value);

    // Parameters 1 to 8, the 55 generator words, the generator index. Restoring checks the
    // words first ("invalid dialogue checkpoint") and changes nothing when they fail.
    std::vector<std::uint32_t> dialogueSnapshot() const;
    void restoreDialogue(const std::vector<std::uint32_t>& words);

    DialogueStatistics statistics() const;

private:
    struct IdleSlot {
        std::string name;
        std::int32_t first = 0, second = 0;
        bool enabled = false;
        std::int64_t nextDelay = 0;
        std::uint64_t lastTick = 0;
    };

    // Worker side (dialogue_builtins.cpp).
    void bindBuiltins(const Binder& binder);
    std::int32_t post(DialogueRequest request);
    ScriptValue randomNumber(const std::vector<ScriptValue>& args);
    ScriptValue puppetParameterCommand(const std::vector<ScriptValue>& args, bool wantValue);
    ScriptValue say(const std::vector<ScriptValue>& args);
    ScriptValue clearReplies(const std::vector<ScriptValue>& args);
    ScriptValue addReply(const std::vector<ScriptValue>& args);
    ScriptValue shuffleReplies(const std::vector<ScriptValue>& args);
    ScriptValue replyCount(const std::vector<ScriptValue>& args);
    ScriptValue ask(const std::vector<ScriptValue>& args);
    void checkCommand(const std::vector<ScriptValue>& args, std::initializer_list<std::int32_t> kinds) const;

    // Under the lock (dialogue_answers.cpp).
    void answerLocked(std::int32_t value, std::int32_t replyIndex);
    void chooseLocked(std::size_t index);
    void playEngineLine(const std::string& name, std::int32_t purpose);
    void completeLine(bool skipped);
    void restoreSaved();
    void loadIdles(const std::array<PuppetIdle, 4>& idles, const TextTest& available);
    bool isCurrent(std::uint64_t id) const { return current_.present && current_.id == id; }

    void runTask(const Task& task);

    ScriptVM& vm_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::unique_ptr<ScriptThread> worker_; // main thread only
    std::thread::id workerId_;              // the running worker's, while it runs

    DialogueRequest current_;
    DialogueRequest saved_; // present when a Line of purpose 1 to 4 displaced it

    std::array<DialogueChoice, replyCapacity> replies_;
    std::size_t replyCount_ = 0;
    TextTest replyVoiced_;
    PresenceTest puppetPresent_;
    const TextTest lineAvailable_; // fixed at construction

    std::int32_t selectedIndex_ = -1;
    std::int32_t selectedValue_ = 0;
    std::vector<DialogueChoice> lastReplies_;
    std::int32_t lastReplyIndex_ = -1;
    std::vector<std::string> recentLines_; // up to 3 since the last answered question
    std::vector<std::string> replayList_;
    std::size_t replayPosition_ = 0;

    std::size_t idleScan_ = 0;
    std::array<IdleSlot, 4> idles_;
    DialogueRandom random_;
    DialogueStatistics statistics_;
    std::uint64_t requestCounter_ = 0;

    bool stopping_ = false;
    bool finished_ = true;
    bool skip_ = false;
    bool started_ = false;
    bool idlesDisabled_ = false;

    std::array<std::int16_t, 8> parameters_{0, 128, 250, 251, 888, 12, 0, 0};

    std::uint64_t tickCounter_ = 0;
    std::uint64_t lastTick_ = 0;
    std::uint64_t deadlineTick_ = 0;
    std::uint32_t startMs_ = 0;
    std::uint32_t deadlineMs_ = 0;

    std::int32_t result_ = 0;
    std::string errorText_;
};

} // namespace vorn
