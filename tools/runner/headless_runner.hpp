#pragma once
// The headless runner: a game folder booted without a window, its media requests printed
// as a trace, and step files that call handlers and answer the questions the host asks.
//
// The printed lines are a contract (docs/headless-runner.md): `media ...` for every request
// as it is sent, `result ...` for a call step, `error: ...` for the failure that ends a run.
// Tests drive the same runner, one step at a time.

#include "game/host/game_host.hpp"

#include <filesystem>
#include <map>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

// A step line that cannot be understood; the command line tool exits 2 for it.
struct RunnerUsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// i:NUMBER, s:TEXT or b:0|1, as vorn_tool call takes them; RunnerUsageError otherwise.
// A text over 255 bytes is the script error every such string is (code 26).
ScriptValue parseScriptArgument(const std::string& text);

// One step line, checked before anything runs.
struct RunnerStep {
    enum Kind { Nothing, Call, Answer, Tick, MouseDown, Key, Menu, Idle, Move, Figures, Render, Save, Open } kind = Nothing;
    std::vector<std::string> words; // the line's words, the step's name first
    bool dialogue = false;          // the player's input to an open conversation (dialogue_steps.hpp)
};

// RunnerUsageError for a malformed or unknown step; blank lines and '#' notes are Nothing.
RunnerStep parseRunnerStep(const std::string& line);

class RunnerDialogue;

class HeadlessRunner {
public:
    // Builds the host on the folder; its failures propagate.
    HeadlessRunner(const std::filesystem::path& gameFolder, std::ostream& out);
    ~HeadlessRunner();

    // Runs the boot handler. Failures propagate; see `printFailure`.
    void boot();

    // Runs one step; its failures propagate. Script work runs on the dialogue session's
    // worker and the step returns when it has ended or waits for the player.
    void step(const RunnerStep& step);
    void step(const std::string& line) { step(parseRunnerStep(line)); }

    GameHost& host() { return *host_; }

    // Stops a script still waiting for the player ("dialogue stopped ...").
    void end();

private:
    void present(const GameHost::Media& request);
    void runStep(const RunnerStep& step);
    void call(const RunnerStep& step);
    void printWorld();
    void printFigures();
    void checkpointStep(const RunnerStep& step);

    std::ostream& out_;
    std::map<std::string, ScriptValue> queryAnswers_;
    std::optional<ScriptValue> messageBoxAnswer_;
    std::unique_ptr<GameHost> host_;
    std::unique_ptr<RunnerDialogue> dialogue_; // after the host: stops the worker before it goes
    // Where the last mouse-down was and what it hit, for the idle step.
    std::int32_t pointerX_ = -1;
    std::int32_t pointerY_ = -1;
    std::string hitKind_ = "none";
    std::string hitName_ = "none";
};

// Prints the failure as the runner's last line: "error: code=C MESSAGE" for a script
// error, "error: MESSAGE" otherwise.
void printFailure(std::ostream& out, const std::exception& failure);

// The whole run of `vorn_tool run`: boot, then every line of the step text. Returns the
// exit code: 0, or 1 after printing the failure. RunnerUsageError passes to the caller.
int runHeadless(const std::filesystem::path& gameFolder, const std::string& steps, std::ostream& out);

} // namespace vorn
