// Queries on texts: numbers read from and written to text, searching, and the words of a
// text split at a separator.

#include "game/host/game_host.hpp"
#include "game/host/host_commands.hpp"

#include "game/script/script_error.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>

namespace vorn {

namespace {

const char* const wordUsage = "word operation requires text, separator, index and optional replacement";

bool isBlank(char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

// The decimal number at the start of the text as the C library's strtol reads it into a
// 32-bit long (the game's platform): blanks and a sign first, saturating at the range's ends.
std::int32_t leadingNumber(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::int64_t magnitude = 0;
    constexpr std::int64_t limit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        magnitude = std::min(magnitude * 10 + (text[at] - '0'), limit);
    if (negative) return static_cast<std::int32_t>(-magnitude);
    return static_cast<std::int32_t>(std::min(magnitude, limit - 1));
}

ScriptValue stringToNumber(GameHost&, const ScriptArguments& args, bool) {
    if (args.empty() || !args[0].isString()) throw ScriptError(14, "stringtonum requires text");
    return makeInteger(leadingNumber(args[0].text));
}

ScriptValue numberToString(GameHost&, const ScriptArguments& args, bool) {
    return makeString(decimalText(argInt(args, 0)));
}

ScriptValue substring(GameHost&, const ScriptArguments& args, bool) {
    if (args.size() != 2 || !args[0].isString() || !args[1].isString()) throw ScriptError(14, "substring requires two strings");
    const std::string pattern = foldName(args[1].text);
    if (pattern.empty()) return makeInteger(-1);
    const std::size_t found = foldName(args[0].text).find(pattern);
    return makeInteger(found == std::string::npos ? -1 : static_cast<std::int32_t>(found) + 1);
}

ScriptValue stringLength(GameHost&, const ScriptArguments& args, bool) {
    if (args.size() != 1 || !args[0].isString()) throw ScriptError(14, "stringlength requires one string");
    return makeInteger(static_cast<std::int32_t>(args[0].text.size()));
}

// Where word k (from 1) of the text starts, searching a folded copy; nullopt when the text
// has fewer separators than that.
std::optional<std::size_t> wordStart(const std::string& folded, const std::string& separator, std::int32_t k) {
    std::size_t start = 0;
    for (std::int32_t i = 1; i < k; ++i) {
        const std::size_t found = folded.find(separator, start);
        if (found == std::string::npos) return std::nullopt;
        start = found + separator.size();
    }
    return start;
}

void checkWordArguments(const ScriptArguments& args, std::size_t count) {
    bool usable = args.size() == count && args[0].isString() && args[1].isString() && args[2].kind == ScriptValue::Integer;
    if (usable && count == 4) usable = args[3].isString();
    if (!usable) throw ScriptError(14, wordUsage);
}

ScriptValue getWord(GameHost&, const ScriptArguments& args, bool) {
    checkWordArguments(args, 3);
    const std::string& text = args[0].text;
    const std::int32_t k = args[2].number;
    if (args[1].text.empty()) {
        if (k < 1 || static_cast<std::size_t>(k) > text.size()) return makeString("");
        return makeString(text.substr(static_cast<std::size_t>(k) - 1, 1));
    }
    const std::string folded = foldName(text);
    const std::string separator = foldName(args[1].text);
    const std::optional<std::size_t> start = wordStart(folded, separator, k);
    if (!start) return makeString("");
    const std::size_t next = folded.find(separator, *start);
    // The last word ends one separator's length before the end of the text, as the
    // original counts it: "a,b,c" has no third word but "a,b,c," has.
    const std::size_t end = next != std::string::npos ? next
                            : text.size() >= separator.size() ? text.size() - separator.size() : 0;
    if (end < *start) return makeString("");
    return makeString(text.substr(*start, end - *start));
}

ScriptValue setWord(GameHost&, const ScriptArguments& args, bool) {
    checkWordArguments(args, 4);
    const std::string& text = args[0].text;
    const std::int32_t k = args[2].number;
    const std::string& replacement = args[3].text;
    if (args[1].text.empty()) {
        if (k < 1 || static_cast<std::size_t>(k) > text.size() + 1) return makeString("");
        std::string result = text;
        result.insert(static_cast<std::size_t>(k) - 1, replacement);
        return makeString(std::move(result));
    }
    const std::string folded = foldName(text);
    const std::string separator = foldName(args[1].text);
    const std::optional<std::size_t> start = wordStart(folded, separator, k);
    if (!start) return makeString("");
    const std::size_t next = folded.find(separator, *start);
    const std::size_t end = next != std::string::npos ? next : text.size();
    return makeString(text.substr(0, *start) + replacement + text.substr(end));
}

} // namespace

const std::vector<HostCommandEntry>& textQueries() {
    static const std::vector<HostCommandEntry> commands{
        {20025, stringToNumber}, {20026, numberToString}, {20055, substring},
        {20056, stringLength},   {20054, getWord},        {20057, setWord},
    };
    return commands;
}

} // namespace vorn
