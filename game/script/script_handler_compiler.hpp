#pragma once
// Compiling one handler's token range into its statement tree.
//
// Errors are ScriptErrors with the codes the language fixes; the caller adds the
// "handler NAME: " prefix. Tokens read at or past the end of the range read as kind 0.

#include "game/script/script_syntax.hpp"
#include "game/script/script_token_list.hpp"

#include <cstddef>
#include <memory>
#include <vector>

namespace vorn {

// Compiles into `handler`, which must be freshly made; on failure it is left half filled.
void compileScriptHandlerInto(const ScriptTokenList& tokens, std::size_t begin, std::size_t end,
                              CompiledHandler& handler);

std::unique_ptr<CompiledHandler> compileScriptHandler(const ScriptTokenList& tokens, std::size_t begin,
                                                      std::size_t end);

} // namespace vorn
