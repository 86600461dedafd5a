/*
 * Builds the fixed-size token records and their texts in two buffers and joins them at the end,
 * which works in one pass because the size of the token part is known beforehand.
 */
#include "tools/authoring/script_record_writer.hpp"

#include "tools/authoring/byte_writer.hpp"

#include <stdexcept>

namespace vorn::authoring {

std::vector<std::uint8_t> writeScriptRecord(const ScriptRecordSource& source) {
    const std::size_t tokenBytes = 8 * (source.tokens.size() + (source.terminated ? 1 : 0));
    std::vector<std::uint8_t> record;
    std::vector<std::uint8_t> texts;
    record.reserve(tokenBytes);
    for (const ScriptRecordToken& entry : source.tokens) {
        const ScriptToken& token = entry.token;
        std::uint32_t value = static_cast<std::uint32_t>(token.value);
        if (token::hasText(token.kind) && !entry.rawValue) {
            if (token.text.size() > 255) throw std::invalid_argument("script text longer than 255 bytes");
            // The distance counts from the start of this token's record, so it must be computed
            // before the record is appended. With two text tokens and a terminator the token part
            // is 24 bytes; if the first text is "abc", the second token gets 24 + 4 - 8 = 20,
            // which points to offset 28.
            value = static_cast<std::uint32_t>(tokenBytes + texts.size() - record.size());
            putU8(texts, static_cast<unsigned>(token.text.size()));
            texts.insert(texts.end(), token.text.begin(), token.text.end());
        }
        putU16(record, token.kind);
        putU32(record, value);
        putU16(record, entry.padding);
    }
    if (source.terminated) {
        putU16(record, 0);
        putU32(record, 0);
        putU16(record, 0);
    }
    record.insert(record.end(), texts.begin(), texts.end());
    return record;
}

std::vector<std::uint8_t> writeScriptRecord(const std::vector<ScriptToken>& tokens) {
    ScriptRecordSource source;
    for (const ScriptToken& token : tokens) source.tokens.push_back({token, 0, false});
    return writeScriptRecord(source);
}

} // namespace vorn::authoring
