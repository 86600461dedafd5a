#pragma once
// The script assembler: the readable text form (docs/script-text-form.md) to a script
// record. Each word is one token record; each line end is one line-break token.
// Failures are std::runtime_error "script text line N: MESSAGE".

#include "tools/authoring/script_record_writer.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vorn::authoring {

ScriptRecordSource parseScriptText(std::string_view text);
std::vector<std::uint8_t> assembleScript(std::string_view text);

} // namespace vorn::authoring
