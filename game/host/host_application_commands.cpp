// Commands that record a message, wait, or ask the application for something.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <stdexcept>

namespace vorn {

namespace {

constexpr std::int32_t lastMessageProperty = 12001;
constexpr std::int32_t lastMovieAnswerProperty = 20083;

ScriptValue message(GameHost& host, const ScriptArguments& args, bool) {
    // The text is checked here rather than through argText, which would fold it to lower case; the
    // property keeps the message as the script wrote it.
    if (args.size() != 1 || !args[0].isString()) throw ScriptError(14, "message requires text");
    host.properties[lastMessageProperty] = args[0];
    return makeInteger(0);
}

ScriptValue delay(GameHost& host, const ScriptArguments& args, bool) {
    // argInt runs before the request goes out, so a missing or text argument fails with code 4 and
    // nothing is sent.
    host.sendMedia(MediaKind::Delay, "delay", argInt(args, 0));
    return makeInteger(0);
}

// The movie's answer is not the result of the command. It is kept in property 20083, where the
// script can look it up later, and the call itself gives 0.
ScriptValue playMovie(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    GameHost::Media request = mediaRequest(MediaKind::Movie);
    request.path = host.findResource(name);
    request.name = name;
    request.reply = presetReply(makeInteger(0));
    host.sendMedia(request);
    // The answer is read back through the request's own reply after sending; value_or gives 0 if
    // the reply was left without a value.
    host.properties[lastMovieAnswerProperty] = request.reply->value_or(makeInteger(0));
    return makeInteger(0);
}

ScriptValue setCursor(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    // Asking for the cursor already shown sends nothing. Both names are folded, so "Hand" followed
    // by "hand" makes one request.
    if (name == host.cursorName) return makeInteger(0);
    host.cursorName = name;
    host.sendMedia(MediaKind::Cursor, name);
    return makeInteger(0);
}

ScriptValue quit(GameHost& host, const ScriptArguments& args, bool) {
    if (!args.empty()) throw ScriptError(14, "quit takes no arguments");
    host.sendMedia(MediaKind::Quit);
    return makeInteger(0);
}

ScriptValue flushEvents(GameHost& host, const ScriptArguments& args, bool) {
    if (!args.empty()) throw ScriptError(14, "flushevents takes no arguments");
    host.sendMedia(MediaKind::FlushEvents);
    return makeInteger(0);
}

ScriptValue dialog(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 1 || !args[0].isString()) throw ScriptError(14, "dialog requires text");
    GameHost::Media request = mediaRequest(MediaKind::MessageBox);
    request.name = args[0].text;
    request.reply = presetReply(makeBoolean(false));
    // The player's answer is not read back: the statement gives 0 whichever button was pressed.
    host.sendMedia(request);
    return makeInteger(0);
}

ScriptValue scriptError(GameHost&, const ScriptArguments&, bool) {
    // The escaped bytes are an em dash in UTF-8. The space after them matters, since a hex escape
    // swallows any hex digits that follow it.
    throw ScriptError(47, "original script error() \xe2\x80\x94 runtime user error");
}

ScriptValue noop(GameHost&, const ScriptArguments&, bool) { return makeInteger(0); }

// The statement form runs the checkers search for its checks and its time, and drops the move.
ScriptValue nativePlugin(GameHost&, const ScriptArguments& args, bool) {
    nativePluginMove(args);
    return makeInteger(0);
}

// The save and open buttons: the player picks a file, and a failure is shown to the player
// rather than ending the script, so the game goes on.
ScriptValue checkpointCommand(GameHost& host, const ScriptArguments& args, bool saving) {
    if (args.size() != 1 || !args[0].isString()) throw ScriptError(14, "save/open requires a game identifier");
    GameHost::Media query = mediaRequest(MediaKind::Query);
    query.name = saving ? "save-path" : "load-path";
    query.reply = presetReply(makeString(""));
    host.sendMedia(query);
    // The reply must be taken after sendMedia; the checks below then separate an answer of the
    // wrong type, which is a script error, from an empty path, which quietly gives false.
    const ScriptValue answer = query.reply->value_or(makeString(""));
    if (!answer.isString()) throw ScriptError(14, "save/open path must be text");
    if (answer.text.empty()) return makeBoolean(false);
    try {
        // Going through u8string makes the path read the bytes as UTF-8 instead of the platform's
        // narrow encoding, so names with accents survive.
        host.runCheckpointOperation(std::filesystem::path(std::u8string(answer.text.begin(), answer.text.end())),
                                    saving);
    } catch (const std::runtime_error& failure) {
        // runCheckpointOperation turns any std::exception into a runtime_error, so this one catch
        // covers them. Cancelled is no std::exception and still ends the script. A reason of "disk
        // full" is shown as "Could not save: disk full".
        GameHost::Media box = mediaRequest(MediaKind::MessageBox);
        box.name = failure.what();
        box.reply = presetReply(makeBoolean(false));
        host.sendMedia(box);
        return makeBoolean(false);
    }
    return makeBoolean(true);
}

ScriptValue save(GameHost& host, const ScriptArguments& args, bool) { return checkpointCommand(host, args, true); }
ScriptValue open(GameHost& host, const ScriptArguments& args, bool) { return checkpointCommand(host, args, false); }

} // namespace

std::string checkpointFailureText(bool saving, std::string_view reason) {
    return std::string(saving ? "Could not save: " : "Could not open: ") + std::string(reason);
}

void GameHost::runCheckpointOperation(const std::filesystem::path& path, bool saving) {
    try {
        const CheckpointOperation& operation = saving ? saveCheckpoint_ : openCheckpoint_;
        // Thrown inside the try so that it gets the same prefix as a failure of the operation
        // itself: "Could not open: checkpoints are not available".
        if (!operation) throw std::runtime_error("checkpoints are not available");
        operation(*this, path);
    } catch (const std::exception& failure) {
        throw std::runtime_error(checkpointFailureText(saving, failure.what()));
    }
}

const std::vector<HostCommandEntry>& applicationCommands() {
    // Built on the first call and shared afterwards. GameHost::bind walks this table, so a command
    // added here is bound with no further step.
    static const std::vector<HostCommandEntry> commands{
        {12001, message}, {12004, delay},       {12017, playMovie},   {12039, setCursor}, {12071, quit},
        {12073, flushEvents}, {12079, dialog},  {12053, scriptError}, {12031, noop},      {12027, nativePlugin},
        {12077, save},    {12078, open},
    };
    return commands;
}

} // namespace vorn
