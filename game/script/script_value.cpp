/*
 * Makes, checks, compares and folds script values, throwing a numbered ScriptError when a String
 * is too long or a value is not an Integer.
 */
#include "game/script/script_value.hpp"

#include "game/script/script_error.hpp"
#include "game/script/script_names.hpp"

#include <cstring>

namespace vorn {

ScriptValue makeString(std::string bytes) {
    if (bytes.size() > maxScriptStringBytes) throw ScriptError(26, "string exceeds 255 bytes");
    ScriptValue value;
    value.kind = ScriptValue::String;
    value.text = std::move(bytes);
    return value;
}

std::int32_t requireInteger(const ScriptValue& value) {
    if (value.kind != ScriptValue::Integer) throw ScriptError(14, "integer required");
    return value.number;
}

bool sameValue(const ScriptValue& a, const ScriptValue& b) {
    // Integer 1 and Boolean true both hold 1 in `number`, so only this test keeps them unequal.
    if (a.kind != b.kind) return false;
    if (a.kind != ScriptValue::String) return a.number == b.number;
    // Folding replaces byte for byte, so texts of different length never match, and one index
    // serves both below.
    if (a.text.size() != b.text.size()) return false;
    for (std::size_t i = 0; i < a.text.size(); ++i)
        if (foldByte(a.text[i]) != foldByte(b.text[i])) return false;
    return true;
}

std::string foldName(std::string_view bytes) {
    std::string folded(bytes);
    // The copy is source and destination at once, so the length stays that of the input.
    writeFoldedName(folded, folded.data());
    return folded;
}

std::string decimalText(std::int32_t number) { return std::to_string(number); }

} // namespace vorn
