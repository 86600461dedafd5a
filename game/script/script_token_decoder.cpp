#include "game/script/script_token_decoder.hpp"

#include "game/script/script_token_list.hpp"

namespace vorn {

// One decoder serves both forms: the program's compact list, and this list of tokens for
// tools and tests.
std::vector<ScriptToken> decodeScriptTokens(ResourceBytes bytes) { return decodeScriptTokenList(bytes).tokens.toTokens(); }

} // namespace vorn
