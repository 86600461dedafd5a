#pragma once
// A dialogue session joined to a game host as the game joins them: its builtins bound
// through the host's command wrapper (so failures read "host opcode N: ..."), the open
// puppet's lines, idles and voiced replies followed through the host's puppet changes, the
// session's words saved in checkpoints, and the builtins refused while no puppet is open.
//
//   HostDialogue dialogue(host, seed);
//   dialogue.session().startWorker([&] { host.boot(); });

#include "game/dialogue/dialogue_session.hpp"

#include <cstdint>
#include <memory>

namespace vorn {

class GameHost;

class HostDialogue {
public:
    // The host must outlive this. Make it while no script work runs; it replaces the host's
    // puppet observer and dialogue state callables, and removes them again when destroyed
    // (after stopping the worker).
    HostDialogue(GameHost& host, std::uint32_t seed);
    ~HostDialogue();
    HostDialogue(const HostDialogue&) = delete;
    HostDialogue& operator=(const HostDialogue&) = delete;

    DialogueSession& session() { return *session_; }

private:
    GameHost& host_;
    std::unique_ptr<DialogueSession> session_;
};

// The session's view of a puppet (none: four empty idles and no voiced replies).
void showPuppetToSession(DialogueSession& session, SharedPuppet puppet);

} // namespace vorn
