/*
 * Turns media requests and script results into trace text made of key=value fields. mediaTraceLine
 * is the main path: numbers go in as decimals, text passes through escapeTraceText, and
 * mediaAnswers decides whether a reply field, written by traceValue, closes the line.
 */
#include "tools/runner/media_trace.hpp"

#include "game/audio/sound_bank.hpp"

namespace vorn {

std::string escapeTraceText(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xe9 would be negative here and its shifted value
        // no valid index into digits.
        const auto byte = static_cast<unsigned char>(c);
        // A space is 0x20 and so is escaped too, as \x20, which leaves plain spaces to separate
        // fields. Escaping the backslash keeps a literal \x20 in the data distinct: it prints as
        // \x5cx20.
        if (byte < 0x21 || byte > 0x7e || byte == '\\') {
            text += "\\x";
            text += digits[byte >> 4];
            text += digits[byte & 15];
        } else {
            text += c;
        }
    }
    return text;
}

std::string traceValue(const ScriptValue& value) {
    switch (value.kind) {
    case ScriptValue::String:
        return "s:" + escapeTraceText(value.text);
    case ScriptValue::Boolean:
        return value.number != 0 ? "b:1" : "b:0";
    default:
        return "i:" + decimalText(value.number);
    }
}

bool mediaAnswers(const MediaRequest& request) {
    return request.kind == static_cast<std::int32_t>(MediaKind::Movie) ||
           request.kind == static_cast<std::int32_t>(MediaKind::Query) ||
           request.kind == static_cast<std::int32_t>(MediaKind::MessageBox);
}

std::string mediaTraceLine(const MediaRequest& request) {
    const std::u8string path = request.path.u8string();
    std::string line = "media kind=" + decimalText(request.kind);
    line += " path=" + escapeTraceText(std::string(path.begin(), path.end()));
    line += " name=" + escapeTraceText(request.name);
    line += " amount=" + decimalText(request.amount);
    line += " flag=" + decimalText(request.flag);
    line += " bank=" + escapeTraceText(request.bank ? request.bank->name() : std::string());
    line += " index=" + decimalText(request.index);
    line += " level=" + decimalText(request.level);
    line += request.loop ? " loop=1" : " loop=0";
    line += " effect=" + decimalText(request.effect);
    line += " priority=" + decimalText(request.priority);
    line += request.force ? " force=1" : " force=0";
    // A null reply pointer and a reply without a value both print none; a string answer of none
    // prints s:none, so the two stay distinct.
    if (mediaAnswers(request))
        line += " reply=" + (request.reply && request.reply->has_value() ? traceValue(**request.reply) : "none");
    return line;
}

std::string resultTraceLine(const ScriptResult& result) {
    return "result kind=" + decimalText(result.value.kind) + " number=" + decimalText(result.value.number) +
           " text=" + result.value.text + " handled=" + (result.handled ? "1" : "0") +
           " passed=" + (result.passed ? "1" : "0") + " returned=" + (result.returnedValue ? "1" : "0");
}

} // namespace vorn
