/*
 * Turns script text into tokens one line at a time and hands them to the record writer.
 * parseScriptText cuts the text at newlines and runs a fresh LineAssembler on each line; these
 * append to one shared ScriptRecordSource. The Ending each run returns decides whether a
 * line-break token follows. An error throws out of the whole parse, so a caller never receives a
 * partial source.
 */
#include "tools/authoring/script_assembler.hpp"

#include "game/script/script_token.hpp"
#include "tools/authoring/script_token_names.hpp"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>

namespace vorn::authoring {

namespace {

bool isWordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isWordChar(char c) { return isWordStart(c) || isDigit(c); }
// Counting '\r' as blank lets text with CR LF line ends parse like text with LF alone.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

int hexDigit(char c) {
    if (isDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads one line with a cursor, at_. Each reading method starts with at_ on its first character
// and leaves it just past the last one it used, so run() can go on from there. It holds a view of
// the line and a reference to the output, which must both outlive it.
class LineAssembler {
public:
    LineAssembler(std::string_view line, std::size_t number, ScriptRecordSource& out)
        : line_(line), number_(number), out_(out) {}

    // What the end of the line adds: LineBreak asks the caller for a token, while Continued and
    // Nothing both add none.
    enum class Ending { LineBreak, Continued, Nothing };

    // Emits the line's tokens and says what its line end stands for.
    Ending run() {
        bool sawToken = false;
        bool sawComment = false;
        while (true) {
            while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
            if (at_ >= line_.size()) break;
            const char c = line_[at_];
            if (c == '#') {
                sawComment = true;
                break;
            }
            if (c == '\\') {
                ++at_;
                while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
                if (at_ < line_.size() && line_[at_] != '#') fail("text after the continuation mark");
                return Ending::Continued;
            }
            // A dot starts a directive only ahead of the first token; later in the line it reaches
            // word(), which rejects it.
            if (c == '.' && !sawToken) {
                directive();
                return Ending::Nothing;
            }
            word();
            sawToken = true;
        }
        // A line holding only a comment leaves no trace, but an empty line still counts as a line
        // break, as does a comment after tokens.
        return (!sawToken && sawComment) ? Ending::Nothing : Ending::LineBreak;
    }

private:
    [[noreturn]] void fail(const std::string& message) const {
        throw std::runtime_error("script text line " + std::to_string(number_) + ": " + message);
    }

    void emit(std::uint16_t kind, std::int32_t value = 0, std::string text = {}, bool raw = false,
              std::uint16_t padding = 0) {
        ScriptRecordToken entry;
        entry.token.kind = kind;
        entry.token.value = value;
        entry.token.text = std::move(text);
        entry.rawValue = raw;
        entry.padding = padding;
        out_.tokens.push_back(std::move(entry));
    }

    void directive() {
        std::size_t end = at_ + 1;
        while (end < line_.size() && isWordChar(line_[end])) ++end;
        // The name keeps its leading dot, as the comparison below expects.
        const std::string_view name = line_.substr(at_, end - at_);
        at_ = end;
        while (at_ < line_.size() && isBlank(line_[at_])) ++at_;
        if (at_ < line_.size() && line_[at_] != '#') fail("text after the directive");
        if (name == ".unterminated")
            out_.terminated = false;
        else
            fail("unknown directive " + std::string(name));
    }

    // A number in [low, high] starting at at_; advances past it.
    std::int64_t number(std::int64_t low, std::int64_t high) {
        std::size_t end = at_;
        if (end < line_.size() && line_[end] == '-') ++end;
        while (end < line_.size() && isDigit(line_[end])) ++end;
        std::int64_t value = 0;
        const auto [stop, error] = std::from_chars(line_.data() + at_, line_.data() + end, value);
        // Catches a missing number, a lone minus sign and a value too large for 64 bits.
        if (error != std::errc() || stop != line_.data() + end || end == at_)
            fail("malformed number");
        // Without this check "12ab" would be split into the number 12 and the word ab.
        if (end < line_.size() && isWordChar(line_[end])) fail("malformed number");
        if (value < low || value > high) fail("number out of range");
        at_ = end;
        return value;
    }

    // Decodes from the opening quote through the closing one. A '#' in between is ordinary text,
    // because run() looks for comments only between words. The text must close on the same line.
    std::string quoted() {
        ++at_; // the opening quote
        std::string text;
        while (true) {
            if (at_ >= line_.size()) fail("unterminated text");
            const char c = line_[at_++];
            if (c == '"') break;
            if (c != '\\') {
                text.push_back(c);
                continue;
            }
            if (at_ >= line_.size()) fail("unterminated text");
            const char escaped = line_[at_++];
            if (escaped == '"' || escaped == '\\') {
                text.push_back(escaped);
            } else if (escaped == 'x' && at_ + 1 < line_.size() && hexDigit(line_[at_]) >= 0 &&
                       hexDigit(line_[at_ + 1]) >= 0) {
                // Two hex digits make one byte: \x4f gives 4 * 16 + 15 = 79. The condition above
                // has already ruled out a -1 from hexDigit.
                text.push_back(static_cast<char>(hexDigit(line_[at_]) * 16 + hexDigit(line_[at_ + 1])));
                at_ += 2;
            } else {
                fail("unknown escape in text");
            }
        }
        // The limit applies to decoded bytes, so \x4f counts as one. The record stores the length
        // in a single byte.
        if (text.size() > 255) fail("text longer than 255 bytes");
        return text;
    }

    // Reads {KIND:VALUE} or {KIND:VALUE:PADDING}, with no blanks allowed inside. The raw flag
    // makes the record writer store the value as given, even for a kind that normally carries
    // text.
    void raw() {
        ++at_; // '{'
        const auto kind = static_cast<std::uint16_t>(number(0, 0xFFFF));
        if (at_ >= line_.size() || line_[at_] != ':') fail("raw token needs {KIND:VALUE}");
        ++at_;
        // The range takes in both signed and unsigned spellings of the same 32 bits: -1 and
        // 4294967295 store the same value.
        const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(
            number(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max())));
        std::uint16_t padding = 0;
        if (at_ < line_.size() && line_[at_] == ':') {
            ++at_;
            padding = static_cast<std::uint16_t>(number(0, 0xFFFF));
        }
        if (at_ >= line_.size() || line_[at_] != '}') fail("raw token needs a closing }");
        ++at_;
        emit(kind, value, {}, true, padding);
    }

    // Accepts an opcode number or a name. The number form is what the disassembler prints for a
    // command without a name, so both must stay readable here.
    void command() {
        ++at_; // '@'
        if (at_ < line_.size() && isDigit(line_[at_])) {
            emit(static_cast<std::uint16_t>(number(token::FirstCommand, token::LastCommand)));
            return;
        }
        std::size_t end = at_;
        while (end < line_.size() && isWordChar(line_[end])) ++end;
        const std::string_view name = line_.substr(at_, end - at_);
        const std::optional<std::uint16_t> opcode = commandOpcode(name);
        if (!opcode) fail("unknown command name @" + std::string(name));
        at_ = end;
        emit(*opcode);
    }

    // Dereferences the lookup unchecked: the caller may pass only symbols that the word table
    // holds. A new symbol in word() therefore needs an entry there too.
    void symbol(std::size_t length) {
        const std::optional<std::uint16_t> kind = wordToken(line_.substr(at_, length));
        at_ += length;
        emit(*kind);
    }

    // Picks the token form from the first one or two characters. The order matters: "<=" must be
    // tried before "<", or it would become two tokens.
    void word() {
        const char c = line_[at_];
        const char next = at_ + 1 < line_.size() ? line_[at_ + 1] : '\0';
        if (c == '"') {
            emit(token::StringLiteral, 0, quoted());
        } else if (c == '$' && next == '"') {
            ++at_;
            emit(token::Identifier, 0, quoted());
        } else if (c == '{') {
            raw();
        } else if (c == '@') {
            command();
        } else if (isDigit(c) || (c == '-' && isDigit(next))) {
            // A minus directly before a digit belongs to the number, so "3-2" gives 3 and -2,
            // while "3 - 2" gives 3, a minus token and 2.
            emit(token::IntegerLiteral, static_cast<std::int32_t>(number(std::numeric_limits<std::int32_t>::min(),
                                                                         std::numeric_limits<std::int32_t>::max())));
        } else if ((c == '<' && (next == '>' || next == '=')) || (c == '>' && next == '=')) {
            symbol(2);
        } else if (c == '(' || c == ')' || c == ',' || c == '+' || c == '-' || c == '*' || c == '/' ||
                   c == '&' || c == '=' || c == '<' || c == '>') {
            symbol(1);
        } else if (isWordStart(c)) {
            std::size_t end = at_;
            while (end < line_.size() && isWordChar(line_[end])) ++end;
            const std::string_view text = line_.substr(at_, end - at_);
            at_ = end;
            // Keywords win over identifiers. An identifier spelled like a keyword has to be
            // written in the $"..." form.
            if (const std::optional<std::uint16_t> kind = wordToken(text))
                emit(*kind);
            else
                emit(token::Identifier, 0, std::string(text));
        } else {
            fail(std::string("unexpected character '") + c + "'");
        }
    }

    std::string_view line_;
    std::size_t number_;
    ScriptRecordSource& out_;
    std::size_t at_ = 0;
};

} // namespace

ScriptRecordSource parseScriptText(std::string_view text) {
    ScriptRecordSource source;
    std::size_t start = 0;
    // The test start == 0 lets even an empty text run once. After a final newline start equals the
    // size and the loop ends, so "a\n" gives one word and one line break, with no extra empty
    // line.
    for (std::size_t number = 1; start < text.size() || start == 0; ++number) {
        const std::size_t newline = text.find('\n', start);
        const bool lastLine = newline == std::string_view::npos;
        const std::string_view line = text.substr(start, lastLine ? std::string_view::npos : newline - start);
        const LineAssembler::Ending ending = LineAssembler(line, number, source).run();
        if (lastLine) break; // a last line without a line end emits no line break
        if (ending == LineAssembler::Ending::LineBreak) {
            ScriptRecordToken lineBreak;
            lineBreak.token.kind = token::LineBreak;
            source.tokens.push_back(lineBreak);
        }
        start = newline + 1;
    }
    return source;
}

std::vector<std::uint8_t> assembleScript(std::string_view text) { return writeScriptRecord(parseScriptText(text)); }

} // namespace vorn::authoring
