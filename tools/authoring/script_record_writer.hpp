#pragma once
// Writes script records: 8-byte token records (u16 kind, i32 value, u16 padding), the
// terminating kind-0 record, then the texts of string literals and identifiers as Pascal
// strings, each token's value set to the distance from its record to its text.

#include "game/script/script_token.hpp"

#include <cstdint>
#include <vector>

namespace vorn::authoring {

struct ScriptRecordToken {
    ScriptToken token;
    std::uint16_t padding = 0;
    // Write the value as given even for a text token (which then gets no text): for
    // records whose text offsets are meant to be wrong.
    bool rawValue = false;
};

struct ScriptRecordSource {
    std::vector<ScriptRecordToken> tokens;
    bool terminated = true; // false leaves out the kind-0 record
};

// Texts longer than 255 bytes fail with std::invalid_argument.
std::vector<std::uint8_t> writeScriptRecord(const ScriptRecordSource& source);
std::vector<std::uint8_t> writeScriptRecord(const std::vector<ScriptToken>& tokens);

} // namespace vorn::authoring
