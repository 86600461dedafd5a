/*
 * Raises script failures; each prefix goes in front, so repeated wrapping puts the outermost
 * context first.
 */
#include "game/script/script_error.hpp"

namespace vorn {

void rethrowWithPrefix(const ScriptError& error, const std::string& prefix) {
    throw ScriptError(error.code(), prefix + error.what());
}

void throwBudgetExhausted() { throw std::runtime_error(budgetExhaustedMessage); }

} // namespace vorn
