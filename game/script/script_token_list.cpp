/*
 * Turns a stored script record into a compact token list whose entries point into one shared byte
 * buffer instead of owning strings. Decoding checks each token and its text against the record's
 * bounds, then copies the whole record as that buffer. Lists can also be built from and expanded
 * to plain tokens, and a separate pass strips comments and ignored tokens in place.
 */
#include "game/script/script_token_list.hpp"

#include "game/script/script_fixups.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vorn {

namespace {
constexpr std::size_t tokenRecordSize = 8;
constexpr std::size_t tokenTextCapacity = 255;

// Assembled from single bytes, low byte first, so neither the machine's byte order nor the
// alignment of the value at offset 2 matters.
std::uint16_t u16At(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }
std::uint32_t u32At(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}
} // namespace

void ScriptTokenList::keepBytes(ResourceBytes record) {
    bytes_ = std::make_unique_for_overwrite<char[]>(record.size == 0 ? 1 : record.size);
    if (record.size != 0) std::memcpy(bytes_.get(), record.data, record.size);
}

ScriptTokenList ScriptTokenList::fromTokens(const std::vector<ScriptToken>& tokens) {
    std::size_t textBytes = 0;
    for (const ScriptToken& token : tokens) textBytes += token.text.size();
    ScriptTokenList list;
    // Sized from the untruncated texts, so the clipped copies below always fit.
    list.bytes_ = std::make_unique_for_overwrite<char[]>(textBytes == 0 ? 1 : textBytes);
    list.entries.reserve(tokens.size());
    std::size_t at = 0;
    for (const ScriptToken& token : tokens) {
        // Texts longer than a stored text can hold never come from a record; keep what fits.
        const std::size_t size = std::min(token.text.size(), tokenTextCapacity);
        std::memcpy(list.bytes_.get() + at, token.text.data(), size);
        list.entries.push_back({token.kind, static_cast<std::uint8_t>(size), token.value,
                                static_cast<std::uint32_t>(at)});
        at += size;
    }
    return list;
}

std::vector<ScriptToken> ScriptTokenList::toTokens() const {
    std::vector<ScriptToken> tokens(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        tokens[i].kind = entries[i].kind;
        tokens[i].value = entries[i].value;
        tokens[i].text = std::string(text(i));
    }
    return tokens;
}

DecodedScriptTokens decodeScriptTokenList(ResourceBytes record) {
    DecodedScriptTokens decoded;
    ScriptTokenList& list = decoded.tokens;
    // Every token needs its own 8 bytes, so the record size bounds the reservation.
    list.entries.reserve(record.size / tokenRecordSize);
    const std::uint8_t* data = record.data;
    for (std::size_t offset = 0;; offset += tokenRecordSize) {
        // The offset grows by 8 only after 8 bytes were found here, so it never passes the size
        // and the subtraction cannot wrap. A record without an End token fails here.
        if (record.size - offset < tokenRecordSize) throwOutsideResource();
        ScriptTokenEntry entry;
        entry.kind = u16At(data + offset);
        if (entry.kind == token::End) break;
        entry.value = static_cast<std::int32_t>(u32At(data + offset + 2));
        if (u16At(data + offset + 6) != 0) throw std::runtime_error("nonzero script padding");
        if (token::hasText(entry.kind)) {
            // The stored value is signed; a negative distance reads as a huge unsigned one
            // and fails the same check as any other distance past the record.
            const std::uint32_t distance = static_cast<std::uint32_t>(entry.value);
            if (distance > record.size - offset) throw std::runtime_error("script string offset");
            const std::size_t at = offset + distance;
            // The check above lets a text start exactly at the end: in a 24-byte record, a token
            // at 8 with distance 16 gives 24 and fails here, while distance 17 already failed
            // there.
            if (at >= record.size) throwOutsideResource();
            const std::size_t count = data[at]; // a count byte never exceeds the capacity of 255
            if (record.size - (at + 1) < count) throwOutsideResource();
            entry.textBegin = static_cast<std::uint32_t>(at + 1);
            entry.textSize = static_cast<std::uint8_t>(count);
            if (!decoded.mayNeedFixups)
                decoded.mayNeedFixups =
                    isScriptFixupName({reinterpret_cast<const char*>(data + at + 1), count});
        }
        list.entries.push_back(entry);
    }
    // Text positions are offsets into the record, so it is copied whole and unshifted.
    list.keepBytes(record);
    return decoded;
}

// Two adjacent Divide tokens start a comment that runs up to the line break, which is kept:
// Identifier, Divide, Divide, Identifier, LineBreak becomes Identifier, LineBreak. Adjacency is
// judged before Ignored tokens are dropped, so Divide, Ignored, Divide leaves both Divides.
void filterScriptTokenList(ScriptTokenList& tokens) {
    std::vector<ScriptTokenEntry>& entries = tokens.entries;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].kind == token::Divide && i + 1 < entries.size() && entries[i + 1].kind == token::Divide) {
            while (i < entries.size() && entries[i].kind != token::LineBreak) ++i;
            if (i == entries.size()) break;
        }
        if (entries[i].kind == token::Ignored) continue;
        // `kept` never exceeds `i`, so no unread entry is overwritten.
        entries[kept++] = entries[i];
    }
    entries.resize(kept);
}

} // namespace vorn
