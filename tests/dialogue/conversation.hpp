#pragma once
// The main thread's side of a conversation, played by a test: a session over a script, its
// work started on the session's worker, and waits for the next request or the end.

#include "game/dialogue/dialogue_session.hpp"
#include "game/script/script_vm.hpp"
#include "tests/script/script_test_support.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

namespace vorn::dialoguetest {

struct ConversationOptions {
    std::set<std::string> lines{"hello", "more", "third", "idle 1", "idle 2"}; // lines the puppet has
    std::set<std::string> voicedReplies;
    std::array<PuppetIdle, 4> idles{};
    std::uint32_t seed = 1;
};

class Conversation {
public:
    explicit Conversation(std::string_view script, ConversationOptions options = {})
        : program(scripttest::programOf(script)), options_(std::move(options)),
          session(vm, textTest(options_.lines), options_.idles, options_.seed, textTest(options_.voicedReplies)) {}

    // Runs the handler on the worker; its returned number is kept for `result`.
    void start(const std::string& handler = "main") {
        session.startWorker([this, handler] { result_ = vm.call(program, handler, {}, "me", "", true).value.number; });
    }

    // The next open request whose id differs from `after`; fails the test when the run ends
    // or nothing comes within a few seconds.
    DialogueRequest next(std::uint64_t after = 0) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < limit) {
            const DialogueRequest request = session.currentRequest();
            if (request.present && request.id != after) return request;
            if (session.finished()) {
                ADD_FAILURE() << "the script ended without a request: " << session.errorText();
                return {};
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        ADD_FAILURE() << "no request came";
        return {};
    }

    // Waits for the run to end and gives the handler's returned number.
    std::int32_t result() {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!session.finished()) {
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the script did not end";
                session.stopWorker();
                return -999;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        EXPECT_EQ(session.errorText(), "");
        return result_; // written before `finished`, read after it under the session's lock
    }

    ScriptVM vm;
    ScriptProgram program;

private:
    static DialogueSession::TextTest textTest(const std::set<std::string>& texts) {
        return [texts](const std::string& text) { return texts.count(text) != 0; };
    }

    ConversationOptions options_;
    std::int32_t result_ = 0;

public:
    DialogueSession session; // last: destroyed first, stopping the worker before the rest goes
};

} // namespace vorn::dialoguetest
