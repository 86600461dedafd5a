#include "game/dialogue/host_dialogue.hpp"

#include "game/host/game_host.hpp"

namespace vorn {

void showPuppetToSession(DialogueSession& session, SharedPuppet puppet) {
    if (!puppet) {
        session.setPuppet({}, {}, {});
        return;
    }
    // The tests hold the puppet itself, so they stay valid after the host closes it.
    session.setPuppet(
        puppet->idles, [puppet](const std::string& name) { return puppet->lineAvailable(name); },
        [puppet](const std::string& text) { return puppet->replyVoiced(text); });
}

HostDialogue::HostDialogue(GameHost& host, std::uint32_t seed) : host_(host) {
    // Say asks the puppet open at that moment; the host changes it only on the worker,
    // which is where say runs.
    auto lineAvailable = [&host](const std::string& text) {
        const SharedPuppet puppet = host.currentPuppet;
        return puppet && puppet->lineAvailable(text);
    };
    std::array<PuppetIdle, 4> idles{};
    DialogueSession::TextTest replyVoiced;
    if (const SharedPuppet puppet = host.currentPuppet) {
        idles = puppet->idles;
        replyVoiced = [puppet](const std::string& text) { return puppet->replyVoiced(text); };
    }
    session_ = std::make_unique<DialogueSession>(
        host.vm, std::move(lineAvailable), idles, seed, std::move(replyVoiced),
        [&host](std::uint16_t opcode, ScriptBuiltin builtin) { host.bindCommand(opcode, std::move(builtin)); });
    DialogueSession& joined = *session_;
    joined.setPuppetPresent([&host] { return host.currentPuppet != nullptr; });
    host.setPuppetChanged([&joined](SharedPuppet puppet) { showPuppetToSession(joined, std::move(puppet)); });
    host.setDialogueStateReader([&joined] { return joined.dialogueSnapshot(); });
    host.setDialogueStateWriter([&joined](const std::vector<std::uint32_t>& words) { joined.restoreDialogue(words); });
}

HostDialogue::~HostDialogue() {
    session_->stopWorker();
    host_.setPuppetChanged({});
    host_.setDialogueStateReader({});
    host_.setDialogueStateWriter({});
}

} // namespace vorn
