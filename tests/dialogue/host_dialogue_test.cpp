// The session joined to a game host: builtins through the host's command wrapper, the open
// puppet's lines, idles and voiced replies, and the words checkpoints carry.

#include "game/dialogue/host_dialogue.hpp"
#include "game/host/game_host.hpp"
#include "game/script/script_error.hpp"
#include "tests/support/fixture_game.hpp"
#include "tools/authoring/puppet_writer.hpp"
#include "tools/authoring/sound_writer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace vorn::testing {
namespace {

authoring::PuppetDesign keeperPuppet() {
    authoring::PuppetDesign puppet;
    puppet.name = "Keeper";
    puppet.layers[0] = {0, 0, {{1, 2, 3}}, std::nullopt};
    const std::vector<std::uint8_t> voice = authoring::writeSound({0, 32}, 11025, 2);
    puppet.lines = {{"greet", "Good evening", voice, {}, 0}, {"idle 1", "(hums)", {}, {}, 0}};
    puppet.replies = {{"ask", "Who are you?", voice, 7}, {"leave", "Goodbye", voice, 8}};
    puppet.idles[0] = {5, 1}; // idle 1 has a line; idles 2 to 4 do not and stay still
    puppet.replyVoice = true;
    return puppet;
}

class HostDialogueTest : public ::testing::Test {
protected:
    HostDialogueTest() {
        game.file("DATA/keeper.pup", authoring::writePuppet(keeperPuppet()));
        game.boot("handler boot()\nendhandler\n"
                  "handler talk()\n@openpuppet(\"keeper.pup\")\n@12043(\"Good evening\")\n@12043(\"no such line\")\n"
                  "@12044(\"Who are you?\", 7)\n@12044(\"Goodbye\", 8)\nreturn @20028(-1)\nendhandler\n"
                  "handler close()\n@closepuppet()\nreturn 0\nendhandler\n"
                  "handler lonely()\n@12043(\"x\")\nendhandler\n"
                  "handler full()\nlocal i\n@openpuppet(\"keeper.pup\")\nfor i = 1 to 6\n@12044(\"r\", i)\nendfor\n"
                  "endhandler\n");
        host = std::make_unique<GameHost>(game.folder(), [](const GameHost::Media&) {});
        dialogue = std::make_unique<HostDialogue>(*host, 1);
    }

    void start(const std::string& handler) {
        dialogue->session().startWorker(
            [this, handler] { result = host->call(host->bootContext, handler, {}, "boot", "", true, true).value.number; });
    }

    // Waits up to ten seconds by the clock: a short sleep may return at once (under Wine it
    // does), so a count of sleeps says nothing about how long the worker had to get going.
    DialogueRequest next(std::uint64_t after = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            const DialogueRequest request = dialogue->session().currentRequest();
            if (request.present && request.id != after) return request;
            if (dialogue->session().finished()) break;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ADD_FAILURE() << "no request: " << dialogue->session().errorText();
        return {};
    }

    void waitFinished() {
        while (!dialogue->session().finished()) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }

    FixtureGame game;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<HostDialogue> dialogue;
    std::int32_t result = 0;
};

TEST_F(HostDialogueTest, FailuresNameTheOpcodeAndKeepTheCode) {
    start("lonely");
    waitFinished();
    EXPECT_EQ(dialogue->session().errorText(), "host opcode 12043: no puppet open");
    start("full");
    waitFinished();
    EXPECT_EQ(dialogue->session().errorText(), "host opcode 12044: dialogue choice capacity exceeded");

    // The code survives the prefix.
    try {
        runOnScriptThread([&] { host->call(host->bootContext, "full", {}, "boot", "", true, true); });
        ADD_FAILURE() << "no failure";
    } catch (const ScriptError& error) {
        EXPECT_EQ(error.code(), 45); // the puppet is open already
    }
}

TEST_F(HostDialogueTest, ThePuppetsLinesIdlesAndVoicedRepliesDriveTheConversation) {
    start("talk");
    DialogueRequest request = next();
    EXPECT_EQ(request.kind, DialogueRequest::Line); // the puppet has a line with that text
    dialogue->session().answerValue(request.id, 0);
    request = next(request.id);
    EXPECT_EQ(request.kind, DialogueRequest::Caption); // it has none for this
    dialogue->session().tick(0, 0);
    dialogue->session().tick(1, 60000);
    const DialogueRequest question = next(request.id);
    ASSERT_EQ(question.kind, DialogueRequest::Choice);

    std::uint64_t t = 10;
    while (dialogue->session().currentRequest().id == question.id && t < 1000) dialogue->session().tick(t++, 0);
    const DialogueRequest idle = dialogue->session().currentRequest();
    EXPECT_EQ(idle.purpose, DialogueRequest::Idle);
    EXPECT_EQ(idle.text, "idle 1");
    dialogue->session().answerValue(idle.id, 0);

    const DialogueRequest again = dialogue->session().currentRequest();
    ASSERT_EQ(again.kind, DialogueRequest::Choice);
    EXPECT_TRUE(dialogue->session().chooseIndex(again.id, 1));
    const DialogueRequest voiced = next(again.id);
    EXPECT_EQ(voiced.purpose, DialogueRequest::ReplyVoiced); // "Goodbye" is a voiced reply
    EXPECT_EQ(voiced.text, "Goodbye");
    dialogue->session().answerValue(voiced.id, 0);
    waitFinished();
    EXPECT_EQ(dialogue->session().errorText(), "");
    EXPECT_EQ(result, 8);

    // Checkpoints read and write the session's words through the host.
    ASSERT_TRUE(host->dialogueStateReader());
    std::vector<std::uint32_t> words = host->dialogueStateReader()();
    ASSERT_EQ(words.size(), 64u);
    words[0] = 42;
    host->dialogueStateWriter()(words);
    EXPECT_EQ(dialogue->session().puppetParameter(1), 42);

    start("close"); // closing the puppet resets the session's view of it
    waitFinished();
    EXPECT_EQ(dialogue->session().errorText(), "");
    start("lonely");
    waitFinished();
    EXPECT_EQ(dialogue->session().errorText(), "host opcode 12043: no puppet open");
}

TEST_F(HostDialogueTest, DestroyingTheSessionReleasesTheHost) {
    start("talk");
    next();
    dialogue.reset(); // stops the waiting script
    EXPECT_FALSE(host->dialogueStateReader());
    // Closing the puppet later reaches no session.
    runOnScriptThread([&] { host->call(host->bootContext, "close", {}, "boot", "", true, true); });
}

} // namespace
} // namespace vorn::testing
