#pragma once
// The argument readers and property shapes every built-in uses.

#include "game/script/script_value.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn {

using ScriptArguments = std::vector<ScriptValue>;

// The number of argument i; a Boolean counts as 0 or 1. ScriptError 4 "expected numeric
// host argument" when it is missing or a String.
std::int32_t argInt(const ScriptArguments& args, std::size_t i);

// The text of argument i folded to lower case. ScriptError 4 "expected string host
// argument" when it is missing or not a String.
std::string argText(const ScriptArguments& args, std::size_t i);

// The bytes of argument i as the script gave them, unfolded; the same failure as argText.
const std::string& rawText(const ScriptArguments& args, std::size_t i);

// An integer property: two or more arguments store argInt(args, 1); the result is the
// stored integer.
ScriptValue integerProperty(std::int32_t& stored, const ScriptArguments& args);

// A text property: the same with argText(args, 1).
ScriptValue textProperty(std::string& stored, const ScriptArguments& args);

// A table property keyed by the command's opcode: any argument stores argument 0 as it
// is; reading an entry never set fails with "invalid map<K, T> key".
ScriptValue tableProperty(std::map<std::int32_t, ScriptValue>& table, std::int32_t opcode,
                          const ScriptArguments& args);

} // namespace vorn
