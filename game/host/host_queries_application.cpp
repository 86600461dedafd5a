// Queries the application answers: the mouse button and modifier keys, the state of sound
// output, and a yes-or-no dialog. Each leaves the host as one request whose reply slot is
// preset to what the application leaves there when it has nothing to say.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"
#include "game/host/host_geometry.hpp"

#include "game/script/script_error.hpp"

#include <stdexcept>

namespace vorn {

namespace {

// Turns script questions into media requests for the application and returns what stands in the
// reply slot once host.sendMedia comes back. A handler checks its arguments where it has a rule
// for them, picks the question's text and goes through this function or, where no fallback exists,
// through askWithoutDefault. The slot is read straight after the call, so an answer has to be in
// it by the time sendMedia returns; a later one is lost. If the slot has been emptied, value_or
// supplies the preset again. applicationQueries binds the command numbers to the handlers.
ScriptValue ask(GameHost& host, const std::string& question, ScriptValue preset) {
    GameHost::Media request = mediaRequest(MediaKind::Query);
    request.name = question;
    request.reply = presetReply(preset);
    host.sendMedia(request);
    return request.reply->value_or(std::move(preset));
}

// The sound questions have no sensible default: the application must say what plays.
ScriptValue askWithoutDefault(GameHost& host, const std::string& question) {
    GameHost::Media request = mediaRequest(MediaKind::Query);
    request.name = question;
    // The slot exists but holds nothing, so silence can be told from a real answer. It is shared,
    // so a copy of the request still writes to the slot read below.
    request.reply = std::make_shared<std::optional<ScriptValue>>();
    host.sendMedia(request);
    // This is a std::runtime_error, not a ScriptError, so code that catches only ScriptError lets
    // it pass.
    if (!request.reply->has_value()) throw std::runtime_error("media consumer did not answer sound query");
    return **request.reply;
}

void noArguments(const ScriptArguments& args, const char* usage) {
    if (!args.empty()) throw ScriptError(14, usage);
}

const char* const pointerUsage = "pointer query takes no arguments";
const char* const modifierUsage = "modifier query takes no arguments";
const char* const completionUsage = "audio completion query takes no arguments";

ScriptValue buttonDown(GameHost& host, const ScriptArguments& args, bool) {
    noArguments(args, pointerUsage);
    return ask(host, "button", makeBoolean(false));
}

ScriptValue pointer(GameHost& host, const ScriptArguments& args, bool) {
    noArguments(args, pointerUsage);
    // The fallback is the host's own pointer position, packed into one integer before the request
    // goes out.
    return ask(host, "pointer", makeInteger(makePoint(host.pointerX, host.pointerY)));
}

ScriptValue stillDown(GameHost& host, const ScriptArguments& args, bool) {
    noArguments(args, pointerUsage);
    return ask(host, "stilldown", makeBoolean(false));
}

ScriptValue shiftDown(GameHost& host, const ScriptArguments& args, bool) {
    noArguments(args, modifierUsage);
    return ask(host, "modifier-shift", makeBoolean(false));
}

ScriptValue controlDown(GameHost& host, const ScriptArguments& args, bool) {
    noArguments(args, modifierUsage);
    return ask(host, "modifier-control", makeBoolean(false));
}

// Answers false without asking the application, yet still refuses arguments with error 14 like the
// other modifier queries.
ScriptValue otherModifier(GameHost&, const ScriptArguments& args, bool) {
    noArguments(args, modifierUsage);
    return makeBoolean(false);
}

ScriptValue soundDone(GameHost& host, const ScriptArguments& args, bool) {
    noArguments(args, completionUsage);
    // Silence counts as finished, so a script that waits for the sound to end is not held up when
    // nothing answers.
    return ask(host, "sound-done", makeBoolean(true));
}

ScriptValue voiceDone(GameHost& host, const ScriptArguments& args, bool) {
    noArguments(args, completionUsage);
    return ask(host, "voice-done", makeBoolean(true));
}

ScriptValue currentSound(GameHost& host, const ScriptArguments&, bool) { return askWithoutDefault(host, "sound"); }

ScriptValue currentVoice(GameHost& host, const ScriptArguments&, bool) { return askWithoutDefault(host, "voice"); }

ScriptValue currentTheme(GameHost& host, const ScriptArguments& args, bool) {
    // Only a first argument that is not text and equals 1 selects the chunk. No argument, the text
    // "1" or the number 2 all ask for the bank.
    const bool chunk = !args.empty() && !args[0].isString() && args[0].number == 1;
    return askWithoutDefault(host, chunk ? "theme-chunk" : "theme-bank");
}

ScriptValue yesNoDialog(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 1 || !args[0].isString()) throw ScriptError(14, "dialog requires text");
    GameHost::Media request = mediaRequest(MediaKind::MessageBox);
    request.name = args[0].text;
    request.flag = 1;
    request.reply = presetReply(makeBoolean(false));
    host.sendMedia(request);
    // A reply left alone and a slot emptied by the application both come out as false, so a script
    // sees true only when the application put it there.
    return request.reply->value_or(makeBoolean(false));
}

} // namespace

const std::vector<HostCommandEntry>& applicationQueries() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers that hold on to it.
    static const std::vector<HostCommandEntry> commands{
        {20005, buttonDown},   {20006, pointer},      {20007, stillDown},    {20059, shiftDown},
        {20060, controlDown},  {20058, otherModifier}, {20016, soundDone},   {20097, voiceDone},
        {20077, currentSound}, {20078, currentVoice}, {20079, currentTheme}, {20068, yesNoDialog},
    };
    return commands;
}

} // namespace vorn
