/*
 * Corrects the token lists of scripts recognised by a hash of their record bytes.
 * applyScriptFixups takes the hash, asks scriptFixupRulesFor for the matching rules and hands the
 * tokens back unchanged when there are none; otherwise applyScriptFixupRules builds a new list in
 * one forward pass. isScriptFixupName tests a single text against the names that pass compares, so
 * the two sets of names have to change together.
 */
#include "game/script/script_fixups.hpp"

#include "game/formats/fnv1a.hpp"
#include "game/script/script_value.hpp"

#include <algorithm>

namespace vorn {

namespace {

bool hasRule(const std::vector<ScriptFixupRule>& rules, ScriptFixupRule rule) {
    return std::find(rules.begin(), rules.end(), rule) != rules.end();
}

bool isIdentifierNamed(const ScriptToken& token, std::string_view folded) {
    return token.kind == token::Identifier && foldName(token.text) == folded;
}

ScriptToken bareToken(std::uint16_t kind, std::int32_t value = 0) {
    ScriptToken made;
    made.kind = kind;
    made.value = value;
    return made;
}

} // namespace

std::vector<ScriptFixupRule> scriptFixupRulesFor(std::uint64_t recordHash) {
    switch (recordHash) {
    case 0x6679987640291e6full:
    case 0x99897a6605535731ull: return {ScriptFixupRule::ExitodeIsExit};
    case 0x7d3946f0cfd99f33ull: return {ScriptFixupRule::CasedIsCase};
    case 0x2cc70800b99eb800ull: return {ScriptFixupRule::DropIsAfterClock};
    case 0xf040927343d09998ull:
    case 0x74814415a67718e4ull: return {ScriptFixupRule::CloseSubrack5Switch};
    case 0x516d1bee0f535898ull: return {ScriptFixupRule::BuydrinkExitReturnsOne};
    default: return {};
    }
}

std::vector<ScriptToken> applyScriptFixupRules(const std::vector<ScriptToken>& tokens,
                                               const std::vector<ScriptFixupRule>& rules) {
    const bool exitode = hasRule(rules, ScriptFixupRule::ExitodeIsExit);
    const bool cased = hasRule(rules, ScriptFixupRule::CasedIsCase);
    const bool clockIs = hasRule(rules, ScriptFixupRule::DropIsAfterClock);
    const bool subrack = hasRule(rules, ScriptFixupRule::CloseSubrack5Switch);
    const bool buydrink = hasRule(rules, ScriptFixupRule::BuydrinkExitReturnsOne);

    std::vector<ScriptToken> corrected;
    // The two extra places fit the pair of tokens added before one EndHandler. Each replaced exit
    // adds one more, in which case the vector may simply grow.
    corrected.reserve(tokens.size() + 2);
    std::string handlerName;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        ScriptToken current = tokens[i];
        // The name stays in force until the next Handler keyword, even past EndHandler. A Handler
        // keyword that ends the list has no successor and leaves the previous name standing.
        if (current.kind == token::Handler && i + 1 < tokens.size())
            handlerName = foldName(tokens[i + 1].text);

        if (exitode && isIdentifierNamed(current, "exitode")) {
            current.kind = token::Exit;
            current.text.clear();
        }
        if (cased && isIdentifierNamed(current, "cased")) {
            current.kind = token::Case;
            current.text.clear();
        }
        // Neighbours are judged in the list as decoded, not as already corrected.
        if (clockIs && isIdentifierNamed(current, "is") && i > 0 && i + 1 < tokens.size() &&
            isIdentifierNamed(tokens[i - 1], "clock") && tokens[i + 1].kind == token::Greater)
            continue;
        // The closing has to precede EndHandler, on a line of its own: `LineBreak EndHandler`
        // becomes `LineBreak EndSwitch LineBreak EndHandler`.
        if (subrack && current.kind == token::EndHandler && handlerName == "subrack5") {
            corrected.push_back(bareToken(token::EndSwitch));
            corrected.push_back(bareToken(token::LineBreak));
        }
        // Tests the kind as corrected so far, so an "exitode" turned into Exit above is caught too
        // when both rules are on. One token becomes two, and the line break after it is copied as
        // usual.
        if (buydrink && current.kind == token::Exit && handlerName == "buydrink") {
            corrected.push_back(bareToken(token::Return));
            corrected.push_back(bareToken(token::IntegerLiteral, 1));
            continue;
        }
        corrected.push_back(std::move(current));
    }
    return corrected;
}

bool isScriptFixupName(std::string_view text) {
    // "exitode", "cased" and "is" are rewritten or dropped; "subrack5" and "buydrink" name
    // the handlers whose closing or exit changes.
    // Every text of every script passes here, so the lengths sort most of them out at once.
    const auto is = [text](std::string_view name) {
        // Only the length of `text` bounds the comparison, so `is` may be called only with a name
        // of that same length, which the switch ensures. The names must be written already folded.
        return std::equal(text.begin(), text.end(), name.begin(), [](char a, char b) { return foldByte(a) == b; });
    };
    switch (text.size()) {
    case 2: return is("is");
    case 5: return is("cased");
    case 7: return is("exitode");
    case 8: return is("subrack5") || is("buydrink");
    default: return false;
    }
}

std::vector<ScriptToken> applyScriptFixups(ResourceBytes bytes, std::vector<ScriptToken> tokens) {
    const std::vector<ScriptFixupRule> rules = scriptFixupRulesFor(fnv1a64(bytes.data, bytes.size));
    if (rules.empty()) return tokens;
    return applyScriptFixupRules(tokens, rules);
}

} // namespace vorn
