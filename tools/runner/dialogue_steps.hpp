#pragma once
// The headless runner's main thread in a conversation. Every piece of script work (the
// boot and each world step) runs on the dialogue session's worker, as in the game; while
// a script waits for the player the runner prints the open request and takes the next
// step line as the player's input:
//
//   dialogue request=ID kind=line|choice|caption purpose=P text=T highlight=H timeout=T
//            duration=D replies=N                       (one line)
//   dialogue reply index=I value=V text=T               (N lines, the replies shown)
//   dialogue stopped request=ID                         (the run ended with it open)
//
// Steps: `finish`, `choose INDEX`, `reply VALUE`, `timeout`, `interrupt`, `repeat`
// (docs/headless-runner.md).

#include "game/dialogue/host_dialogue.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace vorn {

class GameHost;

// Whether `name` is a dialogue step; its words are checked (RunnerUsageError) when it is.
bool parseDialogueStep(const std::vector<std::string>& words);

class RunnerDialogue {
public:
    RunnerDialogue(GameHost& host, std::ostream& out);

    // Runs `work` on the worker and returns once it has ended or waits for the player
    // (its request printed). What the work threw is rethrown here, with its code.
    void runScriptWork(std::function<void()> work);
    // One dialogue step line. "no dialogue request open", "dialogue step rejected: STEP",
    // "dialogue request does not end by time".
    void step(const std::vector<std::string>& words);
    // True while a script waits for the player.
    bool waiting();
    // At the end of a run: a script still waiting is stopped ("dialogue stopped").
    void end();

private:
    void settle();
    void print(const DialogueRequest& request);
    void advanceClock();

    std::ostream& out_;
    HostDialogue dialogue_;
    std::exception_ptr failure_;   // written by the worker before it reports finished
    std::uint64_t printed_ = 0;    // the id of the request printed last
    std::uint64_t tick60_ = 60;    // the runner's clock, sixtieths of a second
};

} // namespace vorn
