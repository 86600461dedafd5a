/*
 * Converts text between code page 1252, UTF-8 and UTF-16 without relying on platform calls. The
 * 1252 pair shares one table for bytes 0x80 to 0x9F and treats other bytes as equal to their code
 * points, while the UTF-8 pair works through whole code points and joins or splits surrogate
 * pairs. No conversion reports an error; what cannot be represented is replaced in the output.
 */
#include "shared/code_page_1252.hpp"

namespace vorn {

namespace {

// Code points of bytes 0x80..0x9F; the rest of the page equals Latin-1.
constexpr char16_t high1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The first byte carries the length and the top bits, each later byte six more bits. U+20AC takes
// the three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::u16string widen1252(const std::string& text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) {
        // char may be signed, so without this cast bytes from 0x80 up could turn negative and miss
        // the table range.
        const auto byte = static_cast<unsigned char>(c);
        wide += (byte >= 0x80 && byte < 0xA0) ? high1252[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return wide;
}

// Works on single UTF-16 units, so a surrogate pair becomes two question marks.
std::string narrow1252(const std::u16string& text) {
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
            narrow += static_cast<char>(c);
            continue;
        }
        char mapped = '?';
        // Searches the table backwards from code point to byte: U+2014 is at index 23 and becomes
        // 0x97. U+0085 is not in the table and stays '?'.
        for (unsigned i = 0; i < 32; ++i)
            if (high1252[i] == c) mapped = static_cast<char>(0x80 + i);
        narrow += mapped;
    }
    return narrow;
}

std::string utf8FromUtf16(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600; the extra step skips the second
            // half.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf16FromUtf8(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A length of 0 marks a byte that cannot start a sequence: a continuation byte or 0xF8 and
        // above.
        const std::size_t length =
            lead < 0x80 ? 1 : lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        bool whole = length != 0 && i + length <= text.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
        // Only one byte is skipped, so decoding picks up again at the next: E2 82 41 gives two
        // U+FFFD and then 'A'.
        if (!whole) {
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // The mask removes the length bits of the lead byte; for three bytes it is 0xFF >> 4 =
        // 0x0F.
        char32_t c = length == 1 ? lead : lead & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        // Four bytes can encode values beyond Unicode's last code point; the whole sequence then
        // gives one U+FFFD.
        if (c > 0x10FFFF) {
            out += u'\uFFFD';
        } else if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
        i += length;
    }
    return out;
}

} // namespace vorn
