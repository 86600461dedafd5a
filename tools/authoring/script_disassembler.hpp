#pragma once
// The script disassembler: a script record's tokens, exactly as stored (no corrections,
// comments kept), in the text form the assembler reads. Assembling the output gives the
// same tokens; text offsets are laid out afresh.

#include "game/formats/resource_bytes.hpp"
#include "game/script/script_token.hpp"

#include <string>
#include <vector>

namespace vorn::authoring {

std::string disassembleScriptTokens(const std::vector<ScriptToken>& tokens);
// Decodes the record first; its decoding errors propagate.
std::string disassembleScript(ResourceBytes record);

} // namespace vorn::authoring
