/*
 * Lets step lines play the part of the player in a conversation. `runScriptWork` starts work on
 * the session's worker, and `settle` polls until that work ends or opens a new request, which is
 * printed. `step` answers the open request and settles again, so control returns to the caller at
 * the next request or at the end of the work. The last printed id and the kept exception are what
 * carries over between these calls.
 */
#include "tools/runner/dialogue_steps.hpp"

#include "game/host/game_host.hpp"
#include "tools/runner/headless_runner.hpp"
#include "tools/runner/media_trace.hpp"

#include <charconv>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace vorn {

namespace {

// The runner's conversations draw the same numbers on every run.
constexpr std::uint32_t runnerDialogueSeed = 1;
// A request that time ends does so within this many ticks (over four hours of game time).
constexpr std::uint32_t timeoutTickLimit = 1000000;

// The whole word must be the number: from_chars alone would accept 12x and stop at the x. A minus
// sign is allowed, a plus sign is not.
std::int32_t stepInteger(const std::string& text, const char* usage) {
    std::int32_t number = 0;
    const char* last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), last, number);
    if (text.empty() || error != std::errc() || stop != last) throw RunnerUsageError(usage);
    return number;
}

const char* kindName(std::int32_t kind) {
    switch (kind) {
    case DialogueRequest::Line:
        return "line";
    case DialogueRequest::Choice:
        return "choice";
    default:
        return "caption";
    }
}

} // namespace

// Called while the steps are parsed, so `step` can later read words[1] without checking its
// presence. At least one word must be given; false leaves the name to the caller.
bool parseDialogueStep(const std::vector<std::string>& words) {
    const std::string& name = words[0];
    if (name == "finish" || name == "timeout" || name == "interrupt" || name == "repeat") {
        if (words.size() != 1) throw RunnerUsageError("usage: " + name);
        return true;
    }
    if (name == "choose" || name == "reply") {
        const std::string usage = name == "choose" ? "usage: choose INDEX" : "usage: reply VALUE";
        if (words.size() != 2) throw RunnerUsageError(usage);
        stepInteger(words[1], usage.c_str());
        return true;
    }
    return false;
}

RunnerDialogue::RunnerDialogue(GameHost& host, std::ostream& out)
    : out_(out), dialogue_(host, runnerDialogueSeed) {}

void RunnerDialogue::runScriptWork(std::function<void()> work) {
    // Cleared before the worker starts, so that a failure of earlier work is not reported for this
    // one.
    failure_ = nullptr;
    dialogue_.session().startWorker([this, work = std::move(work)] {
        try {
            work();
        } catch (const std::exception&) {
            failure_ = std::current_exception(); // for the main thread, code and all
            throw;
        }
    });
    settle();
}

// Waits until the worker has ended or waits for an answer to a request not yet printed.
void RunnerDialogue::settle() {
    DialogueSession& session = dialogue_.session();
    for (;;) {
        const DialogueRequest request = session.currentRequest();
        // A request already printed does not end the wait: after an answer the loop goes on until
        // the worker opens another one or finishes.
        if (request.present && request.id != printed_) {
            print(request);
            return;
        }
        if (session.finished()) break;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    // The kept exception comes first because it still has its own type; the session's text could
    // only become a plain runtime_error.
    if (failure_) std::rethrow_exception(failure_);
    const std::string error = session.errorText();
    if (!error.empty()) throw std::runtime_error(error);
}

void RunnerDialogue::print(const DialogueRequest& request) {
    printed_ = request.id;
    out_ << "dialogue request=" << request.id << " kind=" << kindName(request.kind) << " purpose=" << request.purpose
         << " text=" << escapeTraceText(request.text) << " highlight=" << request.highlight
         << " timeout=" << request.timeout << " duration=" << request.duration
         << " replies=" << request.choices.size() << '\n';
    for (std::size_t i = 0; i < request.choices.size(); ++i)
        out_ << "dialogue reply index=" << i << " value=" << request.choices[i].value
             << " text=" << escapeTraceText(request.choices[i].text) << '\n';
}

bool RunnerDialogue::waiting() {
    return dialogue_.session().currentRequest().present;
}

void RunnerDialogue::advanceClock() {
    ++tick60_;
    // Converts sixtieths of a second to milliseconds from the running total, so rounding does not
    // add up: tick 61 gives 3050 / 3 = 1016.
    dialogue_.session().tick(tick60_, static_cast<std::uint32_t>(tick60_ * 50 / 3));
}

void RunnerDialogue::step(const std::vector<std::string>& words) {
    DialogueSession& session = dialogue_.session();
    const DialogueRequest request = session.currentRequest();
    if (!request.present) throw std::runtime_error("no dialogue request open");
    const std::string& name = words[0];
    bool accepted = false;
    if (name == "finish") {
        accepted = session.answerValue(request.id, 0);
    } else if (name == "choose") {
        // The usage text can be empty because `parseDialogueStep` has already checked the number.
        accepted = session.chooseIndex(request.id, stepInteger(words[1], ""));
    } else if (name == "reply") {
        accepted = session.answerValue(request.id, stepInteger(words[1], ""));
    } else if (name == "interrupt") {
        accepted = session.interrupt(request.id);
    } else if (name == "repeat") {
        accepted = session.repeatLines(request.id);
    } else if (name == "timeout") {
        // Time passes one tick at a time until the request ends or gives way to another.
        if (request.kind != DialogueRequest::Line) {
            session.tick(tick60_, static_cast<std::uint32_t>(tick60_ * 50 / 3)); // starts its clock
            for (std::uint32_t i = 0; i < timeoutTickLimit && session.currentRequest().id == request.id &&
                                      session.currentRequest().present;
                 ++i)
                advanceClock();
        }
        const DialogueRequest now = session.currentRequest();
        accepted = !now.present || now.id != request.id;
        if (!accepted) throw std::runtime_error("dialogue request does not end by time");
    }
    if (!accepted) throw std::runtime_error("dialogue step rejected: " + name);
    // The next step line then meets either a printed request or finished work.
    settle();
}

void RunnerDialogue::end() {
    DialogueSession& session = dialogue_.session();
    const DialogueRequest request = session.currentRequest();
    // Reported before the worker is stopped, while the request is still open.
    if (request.present) out_ << "dialogue stopped request=" << request.id << '\n';
    session.stopWorker();
}

} // namespace vorn
