/*
 * Turns INI bytes into lines, looks up and edits keys by scanning those lines afresh on each call,
 * and joins them into bytes again. The lines are kept as text and never rebuilt from parsed keys,
 * so comments, unknown keys and odd spacing survive an edit. Lookup and editing share the same
 * helpers for headers and keys, so both settle on the same line for a given name.
 */
#include "shared/ini_document.hpp"

#include "shared/code_page_1252.hpp"

namespace vorn {

namespace {

bool isBlank(char16_t c) { return c == u' ' || c == u'\t'; }

std::u16string_view trim(std::u16string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

// The section name of a "[name]" line, or nothing for any other line.
std::optional<std::u16string_view> sectionName(std::u16string_view line) {
    // Text after the first "]" is ignored, and a missing "]" is tolerated: "[Game" and "[ Game ]
    // x" both name the section "Game".
    line = trim(line);
    if (line.empty() || line.front() != u'[') return std::nullopt;
    const std::size_t close = line.find(u']');
    if (close == std::u16string_view::npos) return trim(line.substr(1));
    return trim(line.substr(1, close - 1));
}

// Both views point into the line that was parsed, so they must not be used once that line is
// changed or destroyed.
struct KeyLine {
    std::u16string_view key;
    std::u16string_view value;
};

// The first "=" splits the line, so a value may itself contain "=". One pair of quotes is removed
// after trimming, which keeps blanks inside the quotes; a lone quote stays. A line such as
// ";Width=5" gives the key ";Width" and so never matches "Width".
std::optional<KeyLine> keyLine(std::u16string_view line) {
    const std::size_t equals = line.find(u'=');
    if (equals == std::u16string_view::npos) return std::nullopt;
    std::u16string_view value = trim(line.substr(equals + 1));
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.substr(1, value.size() - 2);
    return KeyLine{trim(line.substr(0, equals)), value};
}

// Without the mark FF FE the bytes count as code page 1252, and that includes an empty file.
std::u16string decodeText(const std::vector<std::uint8_t>& bytes, IniDocument::Encoding& encoding) {
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        encoding = IniDocument::Encoding::Utf16;
        std::u16string text;
        text.reserve(bytes.size() / 2);
        // Low byte first; an odd byte at the end has no partner and is dropped.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        return text;
    }
    encoding = IniDocument::Encoding::Ansi;
    return widen1252(std::string(bytes.begin(), bytes.end()));
}

} // namespace

IniDocument IniDocument::parse(const std::vector<std::uint8_t>& bytes) {
    IniDocument document;
    const std::u16string text = decodeText(bytes, document.encoding_);
    std::size_t start = 0;
    // "a\r\nb" gives the lines "a" and "b" with endsWithLineBreak_ false. "a\r\n" gives just "a"
    // with it true, because the loop stops at the end of the text and adds no empty last line.
    while (start < text.size()) {
        std::size_t end = text.find(u'\n', start);
        const bool last = end == std::u16string::npos;
        if (last) end = text.size();
        std::size_t stop = end;
        if (stop > start && text[stop - 1] == u'\r') --stop;
        document.lines_.emplace_back(text, start, stop - start);
        document.endsWithLineBreak_ = !last;
        start = end + 1;
    }
    return document;
}

// A section name may occur more than once, so the search goes on past a matching section that
// lacks the key. A key with nothing after "=" yields an empty string, not nullopt.
std::optional<std::u16string> IniDocument::value(std::u16string_view section,
                                                 std::u16string_view key) const {
    bool inSection = false;
    for (const std::u16string& line : lines_) {
        if (auto name = sectionName(line)) {
            inSection = sameName(*name, section);
            continue;
        }
        if (!inSection) continue;
        if (auto entry = keyLine(line); entry && sameName(entry->key, key))
            return std::u16string(entry->value);
    }
    return std::nullopt;
}

void IniDocument::setValue(std::u16string_view section, std::u16string_view key,
                           std::u16string_view value) {
    std::u16string line(key);
    line += u'=';
    line += value;
    bool inSection = false;
    std::optional<std::size_t> sectionEnd; // where a new key of the first matching section goes
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (auto name = sectionName(lines_[i])) {
            const bool matches = sameName(*name, section);
            // Only the first matching section's end is remembered, but the scan continues: a later
            // section of the same name may hold the key, and then that line is replaced instead.
            if (inSection && !sectionEnd) sectionEnd = i;
            inSection = matches;
            continue;
        }
        if (!inSection) continue;
        if (auto entry = keyLine(lines_[i]); entry && sameName(entry->key, key)) {
            // The whole line is rewritten, so the caller's spelling of the key replaces the old
            // one, and former quotes and spacing go.
            lines_[i] = line;
            return;
        }
    }
    // A section that runs to the end of the document has no following header to mark its end.
    if (inSection && !sectionEnd) sectionEnd = lines_.size();
    if (sectionEnd) {
        // After the section's last non-empty line, so blank separators stay between sections.
        std::size_t at = *sectionEnd;
        while (at > 0 && trim(lines_[at - 1]).empty()) --at;
        // With the lines "[A]", "x=1", "", "[B]" the section ends at 3, the blank line moves the
        // position back to 2, and the key lands right after "x=1". The header itself is not blank,
        // so the position never moves above it.
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
        return;
    }
    if (!endsWithLineBreak_ && !lines_.empty()) endsWithLineBreak_ = true;
    std::u16string header = u"[";
    header += section;
    header += u']';
    lines_.push_back(header);
    lines_.push_back(line);
    endsWithLineBreak_ = true;
}

// Lines are joined with CR LF whichever break they were read with; the last one gets a break only
// if endsWithLineBreak_ says so.
std::vector<std::uint8_t> IniDocument::serialize() const {
    std::u16string text;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        text += lines_[i];
        if (i + 1 < lines_.size() || endsWithLineBreak_) text += u"\r\n";
    }
    std::vector<std::uint8_t> bytes;
    if (encoding_ == Encoding::Ansi) {
        const std::string narrow = narrow1252(text);
        bytes.assign(narrow.begin(), narrow.end());
        return bytes;
    }
    bytes.reserve(2 + 2 * text.size());
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

} // namespace vorn
