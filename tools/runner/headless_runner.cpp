/*
 * Plays a text of step lines against the game host and writes what happens as trace lines.
 * `runHeadless` parses all lines, then boots and takes the steps in order. A script step passes
 * from `step` through the dialogue's worker to `runStep`, which calls the host; a dialogue step
 * instead answers the work that is already waiting there. Media requests from the host arrive in
 * `present`, which replies at once. Answers, the pointer position and the hit under it stay in the
 * runner from one step to the next.
 */
#include "tools/runner/headless_runner.hpp"

#include "game/app/key_names.hpp"
#include "game/checkpoint/checkpoint_file.hpp"
#include "game/script/script_error.hpp"
#include "game/script/script_thread.hpp"
#include "tools/runner/dialogue_steps.hpp"
#include "tools/runner/media_trace.hpp"
#include "tools/runner/render_step.hpp"

#include <charconv>
#include <sstream>

namespace vorn {

namespace {

// Whitespace separates words and there is no quoting, so a file name or text argument cannot hold
// a space. A carriage return at the end of a line falls away too.
std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Only the form of an argument is checked before the run; an over-long text fails when
// its step runs, as a script error of that step.
void checkArgumentForm(const std::string& text) {
    try {
        parseScriptArgument(text);
    } catch (const ScriptError&) {
    }
}

// A decimal number of the step line; RunnerUsageError otherwise.
template <typename Number> Number stepNumber(const std::string& text, const char* usage) {
    Number number{};
    const char* last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), last, number);
    // For an unsigned type from_chars takes no minus sign, so `tick -1` is a usage error, as is
    // `tick 5x`, where it stops before the end.
    if (text.empty() || error != std::errc() || stop != last) throw RunnerUsageError(usage);
    return number;
}

void expectWords(const RunnerStep& step, std::size_t count, const char* usage) {
    if (step.words.size() != count) throw RunnerUsageError(usage);
}

} // namespace

// The prefix decides the type, so s:5 is text, and s: alone is an empty text. An integer must fill
// the rest of the word and fit 32 bits: i:2147483648 and i:5x fall through to the error at the
// end.
ScriptValue parseScriptArgument(const std::string& text) {
    if (text.rfind("s:", 0) == 0) return makeString(text.substr(2));
    if (text == "b:0" || text == "b:1") return makeBoolean(text[2] == '1');
    if (text.rfind("i:", 0) == 0) {
        std::int32_t number = 0;
        const char* first = text.data() + 2;
        const char* last = text.data() + text.size();
        const auto [stop, error] = std::from_chars(first, last, number);
        if (first != last && error == std::errc() && stop == last) return makeInteger(number);
    }
    throw RunnerUsageError("argument must be i:NUMBER, s:TEXT or b:0|1: " + text);
}

// The host is built before the dialogue, which is constructed from it. The media callback captures
// `this`, so the runner must stay at one address as long as the host can send requests.
HeadlessRunner::HeadlessRunner(const std::filesystem::path& gameFolder, std::ostream& out)
    : out_(out),
      host_(std::make_unique<GameHost>(gameFolder, [this](const GameHost::Media& request) { present(request); })) {
    installPropCover(*host_);
    installCheckpoints(*host_);
    dialogue_ = std::make_unique<RunnerDialogue>(*host_, out_);
}

// Defaulted here, where the full type of RunnerDialogue is known, as destroying it through a
// unique_ptr requires.
HeadlessRunner::~HeadlessRunner() = default;

// Returns with the boot unfinished when a boot script waits for the player; dialogue steps then
// carry it on.
void HeadlessRunner::boot() {
    dialogue_->runScriptWork([this] { host_->boot(); });
}

void HeadlessRunner::end() { dialogue_->end(); }

// Completes the request at once; only the questions a step answered get another reply than
// the one the host preset.
void HeadlessRunner::present(const GameHost::Media& request) {
    if (request.reply) {
        if (request.kind == static_cast<std::int32_t>(MediaKind::Query)) {
            const auto answer = queryAnswers_.find(request.name);
            // The answer is not used up: it serves later queries of the same name until another
            // `answer` step replaces it.
            if (answer != queryAnswers_.end()) *request.reply = answer->second;
        } else if (request.kind == static_cast<std::int32_t>(MediaKind::MessageBox) && messageBoxAnswer_) {
            *request.reply = *messageBoxAnswer_;
        }
    }
    out_ << mediaTraceLine(request) << '\n';
}

RunnerStep parseRunnerStep(const std::string& line) {
    RunnerStep step;
    step.words = splitWords(line);
    // Blank lines and lines that start with # keep the step's default kind, and their words are
    // not checked.
    if (step.words.empty() || step.words[0][0] == '#') return step;
    const std::string& name = step.words[0];
    // Dialogue names are tried first. Their kind stays at its default, and the flag alone sends
    // them to the dialogue.
    if (parseDialogueStep(step.words)) {
        step.dialogue = true;
        return step;
    }
    if (name == "call") {
        if (step.words.size() < 3) throw RunnerUsageError("usage: call CONTEXT HANDLER [ARG ...]");
        step.kind = RunnerStep::Call;
        // The first three words are the step, the context and the handler, so arguments start at
        // index 3.
        for (std::size_t i = 3; i < step.words.size(); ++i) checkArgumentForm(step.words[i]);
    } else if (name == "answer") {
        if (step.words.size() != 3) throw RunnerUsageError("usage: answer NAME VALUE");
        step.kind = RunnerStep::Answer;
        checkArgumentForm(step.words[2]);
    } else if (name == "tick") {
        if (step.words.size() > 2) throw RunnerUsageError("usage: tick [N]");
        // Parsed only to check its form; the value is dropped and `runStep` reads the word again.
        // That is why the calls there pass an empty usage text.
        if (step.words.size() == 2) stepNumber<std::uint32_t>(step.words[1], "usage: tick [N]");
        step.kind = RunnerStep::Tick;
    } else if (name == "mousedown") {
        expectWords(step, 3, "usage: mousedown X Y");
        stepNumber<std::int32_t>(step.words[1], "usage: mousedown X Y");
        stepNumber<std::int32_t>(step.words[2], "usage: mousedown X Y");
        step.kind = RunnerStep::MouseDown;
    } else if (name == "key") {
        expectWords(step, 2, "usage: key CODE");
        stepNumber<std::int32_t>(step.words[1], "usage: key CODE");
        step.kind = RunnerStep::Key;
    } else if (name == "menu") {
        expectWords(step, 2, "usage: menu NAME");
        step.kind = RunnerStep::Menu;
    } else if (name == "idle") {
        expectWords(step, 1, "usage: idle");
        step.kind = RunnerStep::Idle;
    } else if (name == "move") {
        expectWords(step, 2, "usage: move WORD");
        step.kind = RunnerStep::Move;
    } else if (name == "render") {
        if (step.words.size() < 2 || step.words.size() > 3) throw RunnerUsageError("usage: render FILE.png [REGIONS.png]");
        step.kind = RunnerStep::Render;
    } else if (name == "save" || name == "open") {
        expectWords(step, 2, name == "save" ? "usage: save FILE" : "usage: open FILE");
        step.kind = name == "save" ? RunnerStep::Save : RunnerStep::Open;
    } else if (name == "figures") {
        expectWords(step, 1, "usage: figures");
        step.kind = RunnerStep::Figures;
    } else {
        throw RunnerUsageError("unknown step: " + name);
    }
    return step;
}

void HeadlessRunner::step(const RunnerStep& step) {
    // This has to come before the check for a waiting script, since these steps exist to answer
    // one. They run on the calling thread while the script's worker waits.
    if (step.dialogue) return dialogue_->step(step.words);
    if (step.kind == RunnerStep::Nothing) return;
    // As in the game, no other script work starts while a script waits for the player.
    if (dialogue_->waiting()) throw std::runtime_error("a dialogue request is open: " + step.words[0]);
    // The step is captured by copy: if the script opens a dialogue, this call returns while the
    // work is still under way and still uses its step.
    dialogue_->runScriptWork([this, step] { runStep(step); });
}

void HeadlessRunner::runStep(const RunnerStep& step) {
    // Cases that break go on to print the world line; those that return leave it out, and calls,
    // figures, renders and checkpoints write their own output instead.
    switch (step.kind) {
    case RunnerStep::Nothing:
        return;
    case RunnerStep::Call:
        return call(step);
    case RunnerStep::Answer:
        // The name messagebox is reserved for the reply to message boxes, so a query of that name
        // cannot be given an answer.
        if (step.words[1] == "messagebox")
            messageBoxAnswer_ = parseScriptArgument(step.words[2]);
        else
            queryAnswers_[step.words[1]] = parseScriptArgument(step.words[2]);
        return;
    case RunnerStep::Tick: {
        // `tick 3` updates three times but prints one world line, and `tick 0` prints the line
        // without any update.
        const std::uint32_t count = step.words.size() == 2 ? stepNumber<std::uint32_t>(step.words[1], "") : 1;
        for (std::uint32_t i = 0; i < count; ++i) host_->updateTick(true);
        break;
    }
    case RunnerStep::MouseDown:
        pointerX_ = stepNumber<std::int32_t>(step.words[1], "");
        pointerY_ = stepNumber<std::int32_t>(step.words[2], "");
        // What the frame composed at this moment shows under the point, as the game's input finds it.
        {
            WorldHit hit = hitNow(*host_, pointerX_, pointerY_);
            hitKind_ = std::move(hit.kind);
            hitName_ = std::move(hit.name);
        }
        host_->mouseDown(pointerX_, pointerY_, hitKind_, hitName_);
        break;
    case RunnerStep::Key: {
        // As input dispatch hands keys on: Escape and F1 are menu actions, unnamed keys are ignored.
        const std::int32_t code = stepNumber<std::int32_t>(step.words[1], "");
        if (code == escapeKey)
            host_->menuAction("close");
        else if (code == helpKey)
            host_->menuAction("help");
        else if (const auto name = keyName(code))
            host_->keyEvent(*name, false);
        break;
    }
    case RunnerStep::Menu:
        host_->menuAction(step.words[1]);
        break;
    case RunnerStep::Idle:
        // The hit is the one found at the last mousedown; it is not looked up again after later
        // changes to the world.
        host_->idleStep(pointerX_, pointerY_, hitKind_, hitName_);
        break;
    case RunnerStep::Move:
        host_->moveToScene(step.words[1]);
        break;
    case RunnerStep::Figures:
        printFigures();
        return;
    case RunnerStep::Save:
    case RunnerStep::Open:
        return checkpointStep(step);
    case RunnerStep::Render: {
        // The word is taken as UTF-8. Going through u8string keeps a platform such as Windows from
        // reading the bytes in its own narrow code page.
        const auto path = [](const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())); };
        renderStep(*host_, path(step.words[1]),
                   step.words.size() == 3 ? std::optional(path(step.words[2])) : std::nullopt, out_);
        return;
    }
    }
    printWorld();
}

// What the step left for the scripts to see: time, the player's place, what moves.
void HeadlessRunner::printWorld() {
    const GameHost& host = *host_;
    std::size_t balls = 0;
    // Slots stay in the list when inactive, so its size would not be the number of balls in play.
    for (const BallSlot& slot : host.balls) balls += slot.active ? 1 : 0;
    const SetScene* scene = host.sceneAtStandpoint();
    // A dash stands for no open set or no scene at the standpoint, which keeps the same fields on
    // every world line.
    out_ << "world tick=" << host.tickCount << " set=" << (host.openSet ? escapeTraceText(host.setName) : "-")
         << " standpoint=" << host.standpoint.column << ',' << host.standpoint.row << ',' << host.standpoint.facing
         << " scene=" << (scene != nullptr ? escapeTraceText(foldName(scene->name)) : "-")
         << " flat=" << escapeTraceText(host.currentFlat) << " motions=" << host.motions.size()
         << " timers=" << host.timers.size() << " balls=" << balls << '\n';
}

void HeadlessRunner::printFigures() {
    const GameHost& host = *host_;
    const auto print = [this](const char* kind, const FigureState& state) {
        out_ << "figure kind=" << kind << " name=" << escapeTraceText(state.name) << " x=" << state.x
             << " y=" << state.y << " z=" << state.z << " facing=" << state.facing
             << " location=" << escapeTraceText(state.location) << " placed=" << (state.positioned ? 1 : 0) << '\n';
    };
    // The name lists give the order of the output, actors before props. Each name must have a
    // state, since at() throws for a missing key.
    for (const std::string& name : host.actorNames) print("actor", host.actorStates.at(name));
    for (const std::string& name : host.propNames) print("prop", host.propStates.at(name));
}

// As the save and open buttons do with FILE as the picked path: a failure is shown to the
// player as a message box and the run goes on.
void HeadlessRunner::checkpointStep(const RunnerStep& step) {
    const bool saving = step.kind == RunnerStep::Save;
    const std::filesystem::path path(std::u8string(step.words[1].begin(), step.words[1].end()));
    try {
        if (saving)
            saveGame(*host_, path);
        else
            host_->loadGame(path);
        out_ << "checkpoint " << step.words[0] << " ok\n";
    } catch (const std::exception& failure) {
        // The box starts with the reply false, which `present` replaces if a messagebox answer was
        // given. Nothing is thrown on from here, so a failed save or open does not by itself
        // change the exit code.
        GameHost::Media box = mediaRequest(MediaKind::MessageBox);
        box.name = checkpointFailureText(saving, failure.what());
        box.reply = presetReply(makeBoolean(false));
        host_->sendMedia(box);
        out_ << "checkpoint " << step.words[0] << " failed\n";
    }
}

void HeadlessRunner::call(const RunnerStep& step) {
    std::vector<ScriptValue> args;
    // Here the arguments are parsed for their values, so a ScriptError that the form check let
    // pass now ends the run.
    for (std::size_t i = 3; i < step.words.size(); ++i) args.push_back(parseScriptArgument(step.words[i]));
    // The context name is folded before the lookup, while the handler name is handed on as
    // written.
    const std::string name = foldName(step.words[1]);
    GameHost::Context* context = host_->openContextNamed(name);
    // Thrown on the worker, kept by the dialogue and rethrown on the main thread, where
    // `runHeadless` prints it.
    if (context == nullptr) throw std::runtime_error("no open context named " + name);
    const ScriptResult result = host_->call(context, step.words[2], std::move(args), name, "", true, true);
    out_ << resultTraceLine(result) << '\n';
}

void printFailure(std::ostream& out, const std::exception& failure) {
    // The cast needs the original object, so callers must catch and pass the failure by reference;
    // a copy as std::exception would lose the code.
    if (const auto* error = dynamic_cast<const ScriptError*>(&failure))
        out << "error: code=" << error->code() << ' ' << error->what() << '\n';
    else
        out << "error: " << failure.what() << '\n';
}

int runHeadless(const std::filesystem::path& gameFolder, const std::string& steps, std::ostream& out) {
    // A malformed step is a usage error before anything runs.
    std::vector<RunnerStep> parsed;
    std::istringstream stream(steps);
    // This loop stands outside the try block, so a usage error reaches the caller and does not
    // turn into the return value 1.
    for (std::string line; std::getline(stream, line);) parsed.push_back(parseRunnerStep(line));
    try {
        // Script work runs on the dialogue session's worker, as in the game, whose stack
        // holds the deepest script the interpreter's limits allow; the host is built on such
        // a thread too, since building it compiles the boot script.
        const auto runner =
            runOnScriptThread([&] { return std::make_unique<HeadlessRunner>(gameFolder, out); });
        runner->boot();
        // The first step that throws ends the run: later steps are not tried, `end` is skipped,
        // and the runner is destroyed before the failure is printed.
        for (const RunnerStep& step : parsed) runner->step(step);
        runner->end();
    } catch (const std::exception& failure) {
        printFailure(out, failure);
        return 1;
    }
    return 0;
}

} // namespace vorn
