/*
 * Turns a built-in's loose argument list into checked numbers and texts, and builds on those
 * readers to serve properties that one call can both store and read.
 */
#include "game/host/host_arguments.hpp"

#include "game/script/script_error.hpp"

#include <stdexcept>

namespace vorn {

std::int32_t argInt(const ScriptArguments& args, std::size_t i) {
    if (i >= args.size() || args[i].isString()) throw ScriptError(4, "expected numeric host argument");
    return args[i].number;
}

std::string argText(const ScriptArguments& args, std::size_t i) {
    if (i >= args.size() || !args[i].isString()) throw ScriptError(4, "expected string host argument");
    return foldName(args[i].text);
}

const std::string& rawText(const ScriptArguments& args, std::size_t i) {
    if (i >= args.size() || !args[i].isString()) throw ScriptError(4, "expected string host argument");
    // This refers into args, so it must not outlive the list.
    return args[i].text;
}

ScriptValue integerProperty(std::int32_t& stored, const ScriptArguments& args) {
    // argInt throws before the assignment, so a bad argument leaves the stored value as it was.
    if (args.size() >= 2) stored = argInt(args, 1);
    return makeInteger(stored);
}

ScriptValue textProperty(std::string& stored, const ScriptArguments& args) {
    if (args.size() >= 2) stored = argText(args, 1);
    return makeString(stored);
}

ScriptValue tableProperty(std::map<std::int32_t, ScriptValue>& table, std::int32_t opcode,
                          const ScriptArguments& args) {
    // Storing comes first, so a write returns the new value. Reading uses find, because operator[]
    // would quietly add an entry.
    if (!args.empty()) table[opcode] = args[0];
    const auto found = table.find(opcode);
    if (found == table.end()) throw std::out_of_range("invalid map<K, T> key");
    return found->second;
}

} // namespace vorn
