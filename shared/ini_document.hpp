#pragma once
// An INI text held line by line, for reading and for editing in place.
//
// Files are UTF-16 little-endian with the byte order mark FF FE, or 8-bit text in code page
// 1252; the document remembers which and writes back the same way. Section and key names
// compare without regard to ASCII case; keys and values are trimmed of blanks and tabs, and
// a value in double quotes loses them, as the Windows profile functions read them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class IniDocument {
public:
    enum class Encoding { Utf16, Ansi };

    IniDocument() = default;
    static IniDocument parse(const std::vector<std::uint8_t>& bytes);

    // The first value of the key in the first section of that name that holds it.
    std::optional<std::u16string> value(std::u16string_view section, std::u16string_view key) const;

    // Replaces the key's value where it stands, or appends the key to its section, or the
    // section (with the key) to the end of the document. Every other line stays as it was.
    void setValue(std::u16string_view section, std::u16string_view key, std::u16string_view value);

    std::vector<std::uint8_t> serialize() const;
    Encoding encoding() const { return encoding_; }

private:
    Encoding encoding_ = Encoding::Utf16;
    std::vector<std::u16string> lines_;
    bool endsWithLineBreak_ = true;
};

} // namespace vorn
