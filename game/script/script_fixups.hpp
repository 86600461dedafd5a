#pragma once
// Token corrections for six known faulty scripts of the original game.
//
// A faulty script is recognised by the 64-bit FNV-1a hash of its whole record; the hash
// selects which rewrite rules apply. The rules themselves work on a token list alone, so
// they can be exercised on any tokens (`applyScriptFixupRules`), while
// `applyScriptFixups` keeps the tokens of every other record unchanged.

#include "game/formats/resource_bytes.hpp"
#include "game/script/script_token.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace vorn {

enum class ScriptFixupRule {
    ExitodeIsExit,         // identifier "exitode" becomes the exit keyword
    CasedIsCase,           // identifier "cased" becomes the case keyword
    DropIsAfterClock,      // "clock is >" loses its "is"
    CloseSubrack5Switch,   // handler "subrack5" gets the switch closing it lacks
    BuydrinkExitReturnsOne // exit in handler "buydrink" becomes "return 1"
};

// The rules for a record hash; empty for every record that needs no correction.
std::vector<ScriptFixupRule> scriptFixupRulesFor(std::uint64_t recordHash);

// Applies the rules to a token list in one pass (tokens copied in order, the current
// handler name tracked from each handler keyword's successor).
std::vector<ScriptToken> applyScriptFixupRules(const std::vector<ScriptToken>& tokens,
                                               const std::vector<ScriptFixupRule>& rules);

// Whether a text, folded, is one of the names the rules look for (the identifiers they
// rewrite or drop and the handlers they change). A record with no such text comes out of
// every rule unchanged, whatever its hash, so its hash need not be taken.
bool isScriptFixupName(std::string_view text);
// Whether a text of this size could be such a name: a check cheap enough to make before
// calling `isScriptFixupName` for every text of every record.
inline bool hasScriptFixupNameSize(std::size_t size) {
    // "is", "cased", "exitode", "subrack5" and "buydrink".
    return size == 2 || size == 5 || size == 7 || size == 8;
}
// The same with the first and last bytes as well: each of those names begins and ends with
// bytes that setting 0x20 maps onto the name's own (a capital onto its small letter, the
// digit 5 onto itself), so a text whose ends differ so cannot be one of them.
inline bool mayBeScriptFixupName(std::string_view text) {
    if (!hasScriptFixupNameSize(text.size())) return false;
    const char first = static_cast<char>(text.front() | 0x20);
    const char last = static_cast<char>(text.back() | 0x20);
    switch (text.size()) {
    case 2: return first == 'i' && last == 's';
    case 5: return first == 'c' && last == 'd';
    case 7: return first == 'e' && last == 'e';
    default: return (first == 's' && last == '5') || (first == 'b' && last == 'k');
    }
}

// The corrected token list of a record: the rules its hash selects, or the tokens as given.
std::vector<ScriptToken> applyScriptFixups(ResourceBytes bytes, std::vector<ScriptToken> tokens);

} // namespace vorn
