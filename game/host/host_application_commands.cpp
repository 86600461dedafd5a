// Commands that record a message, wait, or ask the application for something.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

namespace vorn {

namespace {

constexpr std::int32_t lastMessageProperty = 12001;
constexpr std::int32_t lastMovieAnswerProperty = 20083;

ScriptValue message(GameHost& host, const ScriptArguments& args, bool) {
    if (args.size() != 1 || !args[0].isString()) throw ScriptError(14, "message requires text");
    host.properties[lastMessageProperty] = args[0];
    return makeInteger(0);
}

ScriptValue delay(GameHost& host, const ScriptArguments& args, bool) {
    host.sendMedia(MediaKind::Delay, "delay", argInt(args, 0));
    return makeInteger(0);
}

ScriptValue playMovie(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
    GameHost::Media request = mediaRequest(MediaKind::Movie);
    request.path = host.findResource(name);
    request.name = name;
    request.reply = presetReply(makeInteger(0));
    host.sendMedia(request);
    host.properties[lastMovieAnswerProperty] = request.reply->value_or(makeInteger(0));
    return makeInteger(0);
}

ScriptValue setCursor(GameHost& host, const ScriptArguments& args, bool) {
    const std::string name = argText(args, 0);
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
    host.sendMedia(request);
    return makeInteger(0);
}

ScriptValue scriptError(GameHost&, const ScriptArguments&, bool) {
    throw ScriptError(47, "original script error() \xe2\x80\x94 runtime user error");
}

ScriptValue noop(GameHost&, const ScriptArguments&, bool) { return makeInteger(0); }

// The statement form runs the checkers search for its checks and its time, and drops the move.
ScriptValue nativePlugin(GameHost&, const ScriptArguments& args, bool) {
    nativePluginMove(args);
    return makeInteger(0);
}

} // namespace

const std::vector<HostCommandEntry>& applicationCommands() {
    static const std::vector<HostCommandEntry> commands{
        {12001, message}, {12004, delay},       {12017, playMovie},   {12039, setCursor}, {12071, quit},
        {12073, flushEvents}, {12079, dialog},  {12053, scriptError}, {12031, noop},      {12027, nativePlugin},
    };
    return commands;
}

} // namespace vorn
