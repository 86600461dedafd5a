/*
 * Prints script tokens as text that the assembler can read back. The token list is cut at
 * line-break tokens; each piece becomes one line, indented by block depth, with a space between
 * words. appendWord chooses the spelling of each token and falls back to a raw form when no plain
 * word would preserve both kind and value. disassembleScript only puts the decoding step in front.
 */
#include "tools/authoring/script_disassembler.hpp"

#include "game/script/script_token_decoder.hpp"
#include "tools/authoring/script_token_names.hpp"

namespace vorn::authoring {

namespace {

// The counterpart of the assembler's quoted(): quote and backslash get a backslash, and bytes
// outside printable ASCII become \x with two digits.
void appendQuoted(std::string& out, const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    out.push_back('"');
    for (const char c : text) {
        // Plain char may be signed, and a negative value would index outside digits. As an
        // unsigned byte, 0xE9 gives digits 14 and 9, written \xe9.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (byte >= 0x20 && byte < 0x7F) {
            out.push_back(c);
        } else {
            out += "\\x";
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 15]);
        }
    }
    out.push_back('"');
}

// Tells whether the assembler would read the text back as the same identifier. Empty text, a
// leading digit or a character outside letters, digits and underscore calls for the quoted form.
bool isBareIdentifier(const std::string& text) {
    if (text.empty()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    // A name that matches a keyword would come back as that keyword's token.
    return !wordToken(text).has_value();
}

void appendWord(std::string& out, const ScriptToken& token) {
    switch (token.kind) {
    case token::StringLiteral: appendQuoted(out, token.text); return;
    case token::Identifier:
        if (isBareIdentifier(token.text)) {
            out += token.text;
        } else {
            out.push_back('$');
            appendQuoted(out, token.text);
        }
        return;
    case token::IntegerLiteral: out += std::to_string(token.value); return;
    default: break;
    }
    // Words stand for value 0; any other value is kept through the raw form.
    if (token.value == 0) {
        const std::string_view word = tokenWord(token.kind);
        if (!word.empty()) {
            out += word;
            return;
        }
        // Commands without a name are printed by number, as in @ followed by the opcode. A command
        // with a nonzero value skips this branch and takes the raw form, since the @ form has no
        // place for a value.
        if (token::isCommand(token.kind)) {
            const std::string_view name = commandName(token.kind);
            out.push_back('@');
            out += name.empty() ? std::to_string(token.kind) : std::string(name);
            return;
        }
    }
    out.push_back('{');
    out += std::to_string(token.kind);
    out.push_back(':');
    out += std::to_string(token.value);
    out.push_back('}');
}

bool opensBlock(std::uint16_t kind) {
    return kind == token::Handler || kind == token::If || kind == token::For || kind == token::While ||
           kind == token::Switch;
}

bool closesBlock(std::uint16_t kind) {
    return kind == token::EndHandler || kind == token::EndIf || kind == token::EndFor ||
           kind == token::EndWhile || kind == token::EndSwitch;
}

} // namespace

std::string disassembleScriptTokens(const std::vector<ScriptToken>& tokens) {
    std::string out;
    std::size_t depth = 0;
    std::size_t lineStart = 0;
    while (lineStart < tokens.size()) {
        std::size_t lineEnd = lineStart;
        while (lineEnd < tokens.size() && tokens[lineEnd].kind != token::LineBreak) ++lineEnd;
        // Indentation only shows the block structure (judged by the first token that is
        // not an ignored one); the assembler ignores it.
        std::size_t lead = lineStart;
        while (lead < lineEnd && tokens[lead].kind == token::Ignored) ++lead;
        if (lead < lineEnd) {
            const std::uint16_t kind = tokens[lead].kind;
            // An end token without an opener leaves depth at 0; being unsigned, it would otherwise
            // wrap to a huge indent.
            if (closesBlock(kind) && depth > 0) --depth;
            const bool outdented = (kind == token::Else || kind == token::Case) && depth > 0;
            // Else and case step back for their own line only. Inside a handler, "if" prints at 2
            // spaces and raises depth to 2, "else" prints at 2 again, and the lines below it stay
            // at 4.
            out.append(2 * (depth - (outdented ? 1 : 0)), ' ');
            if (opensBlock(kind)) ++depth;
        }
        for (std::size_t i = lineStart; i < lineEnd; ++i) {
            if (i > lineStart) out.push_back(' ');
            appendWord(out, tokens[i]);
        }
        if (lineEnd < tokens.size()) {
            out.push_back('\n');
            lineStart = lineEnd + 1;
        } else {
            // Tokens that do not end with a line break end with the continuation mark.
            if (lineEnd > lineStart) out += " \\\n";
            lineStart = lineEnd;
        }
    }
    return out;
}

std::string disassembleScript(ResourceBytes record) { return disassembleScriptTokens(decodeScriptTokens(record)); }

} // namespace vorn::authoring
