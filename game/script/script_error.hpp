#pragma once
// Failures of the script language.
//
// `ScriptError` carries a 16-bit code beside its message; layers that add context make a
// new error with the same code and a longer message (`rethrowWithPrefix`). Running out of
// work units and the division overflow are deliberately plain standard errors, so code
// that wraps `ScriptError`s lets them pass unchanged.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace vorn {

class ScriptError : public std::runtime_error {
public:
    ScriptError(std::uint16_t code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    std::uint16_t code() const { return code_; }

private:
    std::uint16_t code_;
};

// Unwinds a whole script activation when the dialogue that owns it ends. Deliberately
// outside the standard exception hierarchy: no handler that catches ScriptError or
// std::exception may stop it.
struct Cancelled {};

// A new ScriptError with the same code and `prefix` + the original message.
[[noreturn]] void rethrowWithPrefix(const ScriptError& error, const std::string& prefix);

// The two plain failures of a running script.
inline constexpr const char* budgetExhaustedMessage = "native script instruction budget exhausted";
inline constexpr const char* divisionOverflowMessage =
    "original IDIV overflow: processor-exception behavior is not emulated";
[[noreturn]] void throwBudgetExhausted();

} // namespace vorn
