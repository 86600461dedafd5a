// The worker's life: runs, failures, and stops that end a waiting script completely.

#include "tests/dialogue/conversation.hpp"

#include "game/script/script_error.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <system_error>

namespace vorn::dialoguetest {
namespace {

// Starts scripts on the worker and ends them in each way a run can end: by returning, by failing,
// by being stopped and by the session's destruction. A stop cancels the say or question the script
// waits in and joins the worker, so afterwards the run is finished and no request is open. A
// cancelled run leaves the error text empty, while a failed one keeps its message there until the
// next start. The same session is started again round after round, so a stop must leave nothing
// behind that upsets a later run.
TEST(DialogueWorker, StoppingAWaitingScriptEndsItSilentlyEveryTime) {
    // The handler would count its way past the say if the say returned.
    Conversation talk("handler main()\nglobal passed\n@12043(\"hello\")\npassed = 1\nreturn 5\nendhandler\n"
                      "handler ask()\nglobal passed\nlocal a\na = @20028(-1)\npassed = 1\nreturn 0\nendhandler\n");
    for (int round = 0; round < 300; ++round) {
        talk.start(round % 2 == 0 ? "main" : "ask");
        const DialogueRequest request = talk.next();
        ASSERT_TRUE(request.present);
        talk.session.stopWorker();
        ASSERT_TRUE(talk.session.finished()) << round;
        ASSERT_EQ(talk.session.errorText(), "") << round;
        ASSERT_FALSE(talk.session.currentRequest().present) << round;
        ASSERT_TRUE(!talk.vm.hasGlobal("passed") || talk.vm.global("passed").number == 0) << round;
    }
}

TEST(DialogueWorker, StoppingWhileTheScriptIsOnItsWayToASayCancelsTheSay) {
    std::atomic<int> reached{0};
    Conversation talk("handler main()\n@12043(\"hello\")\nendhandler\n");
    // Where the stop meets the worker differs from round to round, so many rounds are needed to
    // cover the moments before, during and after the say's request is posted.
    for (int round = 0; round < 200; ++round) {
        talk.session.startWorker([&] {
            reached = 1;
            talk.vm.call(talk.program, "main", {}, "me", "", true);
            reached = 2; // never: the say throws Cancelled, posted or not
        });
        talk.session.stopWorker(); // at any point of the run
        // Reading 0 or 1 is fine, depending on how far the worker got. Only 2 would mean that the
        // say returned.
        ASSERT_NE(reached.load(), 2) << round;
        ASSERT_EQ(talk.session.errorText(), "");
        ASSERT_TRUE(talk.session.finished());
    }
}

TEST(DialogueWorker, AFailureBecomesTheRunsErrorText) {
    Conversation talk("handler main()\n@12043(1)\nendhandler\nhandler fine()\nreturn 1\nendhandler\n");
    EXPECT_TRUE(talk.session.finished()); // no run yet
    talk.start();
    talk.session.stopWorker(); // joins: the run has ended on its own
    EXPECT_EQ(talk.session.errorText(), "invalid dialogue argument type");
    talk.start("fine"); // a new run clears it
    EXPECT_EQ(talk.result(), 1);
    // Exceptions that do not come from the script reach the error text in the same way, with their
    // message unchanged.
    talk.session.startWorker([] { throw std::runtime_error("disk on fire"); });
    talk.session.stopWorker();
    EXPECT_EQ(talk.session.errorText(), "disk on fire");
}

TEST(DialogueWorker, PresenceCannotChangeDuringARun) {
    Conversation talk("handler main()\n@12043(\"hello\")\nreturn 0\nendhandler\n");
    talk.start();
    const DialogueRequest line = talk.next();
    // EXPECT_THROW checks only the type, so the inner handler compares the message and throws the
    // exception on.
    EXPECT_THROW(
        {
            try {
                talk.session.setPuppetPresent([] { return true; });
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "cannot change puppet presence during an active script");
                throw;
            }
        },
        std::runtime_error);
    talk.session.answerValue(line.id, 0);
    talk.result();
    talk.session.setPuppetPresent([] { return true; });
}

TEST(DialogueWorker, StoppingFromTheWorkerItselfIsADeadlockError) {
    Conversation talk("handler main()\nendhandler\n");
    std::atomic<int> code{0};
    talk.session.startWorker([&] {
        // Caught inside the worker, since an exception that left the lambda would become the run's
        // error text. The code stays 0 if nothing is thrown.
        try {
            talk.session.stopWorker();
        } catch (const std::system_error& error) {
            code = error.code() == std::errc::resource_deadlock_would_occur ? 1 : 2;
        }
    });
    talk.result();
    talk.session.stopWorker();
    EXPECT_EQ(code.load(), 1);
}

TEST(DialogueWorker, DestroyingTheSessionStopsTheRunAndUnbinds) {
    ScriptVM vm;
    const ScriptProgram program = scripttest::programOf("handler main()\n@12043(\"x\")\nendhandler\n");
    {
        DialogueSession session(vm, {}, {}, 1, {});
        // The lambda uses vm and program by reference. Both are declared outside the block and so
        // outlive the session, whose destructor ends the run.
        session.startWorker([&] { vm.call(program, "main", {}, "me", "", true); });
        while (!session.currentRequest().present) std::this_thread::yield();
    } // waits here for the cancelled run
    try {
        scripttest::callOnScriptThread(vm, program, "main", {}, "me", "", true);
        ADD_FAILURE() << "the say is still bound";
    } catch (const ScriptError& error) {
        EXPECT_NE(std::string(error.what()).find("12043"), std::string::npos) << error.what();
    }
    DialogueSession again(vm, {}, {}, 1, {}); // the opcodes are free to bind again
}

} // namespace
} // namespace vorn::dialoguetest
