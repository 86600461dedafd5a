#include "game/script/script_token_list.hpp"

#include "game/script/script_fixups.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <type_traits>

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

static_assert(std::is_trivially_copyable_v<ScriptTokenEntry>);
static_assert(alignof(ScriptTokenEntry) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

ScriptTokenList ScriptTokenList::withRoom(std::size_t count, std::size_t textBytes) {
    ScriptTokenList list;
    const std::size_t textsOffset = count * sizeof(ScriptTokenEntry);
    list.block_ = std::make_unique_for_overwrite<std::byte[]>(std::max<std::size_t>(textsOffset + textBytes, 1));
    list.entries_ = reinterpret_cast<ScriptTokenEntry*>(list.block_.get());
    list.texts_ = reinterpret_cast<const char*>(list.block_.get() + textsOffset);
    list.count_ = count;
    list.textBytes_ = textBytes;
    return list;
}

ScriptTokenList ScriptTokenList::viewing(ScriptTokenEntry* entries, std::size_t count, std::string_view textBytes) {
    ScriptTokenList list;
    list.entries_ = entries;
    list.texts_ = textBytes.data();
    list.count_ = count;
    list.textBytes_ = textBytes.size();
    return list;
}

ScriptTokenList ScriptTokenList::fromEntries(const ScriptTokenEntry* entries, std::size_t count, ResourceBytes bytes) {
    ScriptTokenList list = withRoom(count, bytes.size);
    if (count != 0) std::memcpy(list.entries_, entries, count * sizeof(ScriptTokenEntry));
    if (bytes.size != 0) std::memcpy(list.ownTexts(), bytes.data, bytes.size);
    return list;
}

ScriptTokenList ScriptTokenList::fromTokens(const std::vector<ScriptToken>& tokens) {
    std::size_t textBytes = 0;
    for (const ScriptToken& token : tokens) textBytes += std::min(token.text.size(), tokenTextCapacity);
    ScriptTokenList list = withRoom(tokens.size(), textBytes);
    ScriptTokenEntry* entries = list.editableEntries();
    char* texts = list.ownTexts();
    std::size_t at = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const ScriptToken& token = tokens[i];
        // Texts longer than a stored text can hold never come from a record; keep what fits.
        const std::size_t size = std::min(token.text.size(), tokenTextCapacity);
        std::memcpy(texts + at, token.text.data(), size);
        entries[i] = {token.kind, static_cast<std::uint8_t>(size), token.value, static_cast<std::uint32_t>(at)};
        at += size;
    }
    return list;
}

std::vector<ScriptToken> ScriptTokenList::toTokens() const {
    std::vector<ScriptToken> tokens(count_);
    for (std::size_t i = 0; i < count_; ++i) {
        tokens[i].kind = entries_[i].kind;
        tokens[i].value = entries_[i].value;
        tokens[i].text = std::string(text(i));
    }
    return tokens;
}

namespace {

// One stored token record as a word: kind in the low 16 bits, then the value, then the
// padding.
std::uint64_t tokenRecordAt(const std::uint8_t* at) {
    if constexpr (std::endian::native == std::endian::little) {
        std::uint64_t word;
        std::memcpy(&word, at, tokenRecordSize);
        return word;
    } else {
        return static_cast<std::uint64_t>(u16At(at)) | (static_cast<std::uint64_t>(u32At(at + 2)) << 16) |
               (static_cast<std::uint64_t>(u16At(at + 6)) << 48);
    }
}

[[noreturn]] void throwNonzeroPadding() { throw std::runtime_error("nonzero script padding"); }

inline ScriptTokenEntry plainEntry(std::uint64_t word) {
    ScriptTokenEntry entry;
    entry.kind = static_cast<std::uint16_t>(word);
    entry.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 16));
    return entry;
}

// Checks the text of the text token stored at `offset` with `word` and points `entry` at it
// in the record.
inline void readStoredText(const std::uint8_t* data, std::size_t size, std::size_t offset, std::uint64_t word,
                           ScriptTokenEntry& entry, bool& mayNeedFixups) {
    const std::uint32_t distance = static_cast<std::uint32_t>(word >> 16);
    // A distance of all that is left reaches just past the record.
    if (distance >= size - offset) {
        if (distance > size - offset) throw std::runtime_error("script string offset");
        throwOutsideResource();
    }
    const std::size_t textAt = offset + distance;
    const std::size_t count = data[textAt];
    if (size - (textAt + 1) < count) throwOutsideResource();
    entry.textBegin = static_cast<std::uint32_t>(textAt + 1);
    entry.textSize = static_cast<std::uint8_t>(count);
    if (!mayNeedFixups) {
        const std::string_view text{reinterpret_cast<const char*>(data + textAt + 1), count};
        if (mayBeScriptFixupName(text)) mayNeedFixups = isScriptFixupName(text);
    }
}

// Reads and checks the stored token at `offset` into `entry`; false at the end token.
// `mayNeedFixups` is set once a text could be a name the corrections look for.
inline bool readStoredToken(const std::uint8_t* data, std::size_t size, std::size_t offset, ScriptTokenEntry& entry,
                            bool& mayNeedFixups) {
    const std::uint64_t word = tokenRecordAt(data + offset);
    entry = plainEntry(word);
    if (entry.kind == token::End) return false;
    if ((word >> 48) != 0) throwNonzeroPadding();
    if (token::hasText(entry.kind)) readStoredText(data, size, offset, word, entry, mayNeedFixups);
    return true;
}

// Takes the stored tokens one at a time, checking each; `keep` receives them. At most
// `record.size / 8` reach it (every token needs its own 8 bytes).
template <typename Keep> bool decodeEach(ResourceBytes record, Keep&& keep) {
    const std::size_t slots = record.size / tokenRecordSize;
    bool mayNeedFixups = false;
    for (std::size_t slot = 0; slot < slots; ++slot) {
        ScriptTokenEntry entry;
        if (!readStoredToken(record.data, record.size, slot * tokenRecordSize, entry, mayNeedFixups))
            return mayNeedFixups;
        keep(entry);
    }
    // No end token before the last whole token.
    throwOutsideResource();
}

// Filtering: drops comments ("/" "/" up to the line break, which is kept, or to the end)
// and ignored tokens from the entries `next` hands over (false once there are none), and
// hands the rest to `keep`. A "/" waits to see whether the next token makes it a comment.
// This serves lists decoded whole (the corrected ones); decoding for a program filters as it
// reads the stored records, where it can look at the record after a "/" instead of waiting.
template <typename Next, typename Keep> void keepUncommented(Next&& next, Keep&& keep) {
    enum class State : std::uint8_t { Plain, AfterDivide, InComment };
    State state = State::Plain;
    ScriptTokenEntry divide;
    ScriptTokenEntry entry;
    while (next(entry)) {
        const std::uint16_t kind = entry.kind;
        if (state == State::Plain) {
            if (kind == token::Divide) {
                divide = entry;
                state = State::AfterDivide;
            } else if (kind != token::Ignored) {
                keep(entry);
            }
            continue;
        }
        if (state == State::InComment) {
            if (kind != token::LineBreak) continue;
            state = State::Plain;
            keep(entry); // the line break ends the comment and is kept
            continue;
        }
        // After a "/": a second one opens a comment; anything else keeps the first.
        if (kind == token::Divide) {
            state = State::InComment;
            continue;
        }
        keep(divide);
        state = State::Plain;
        if (kind != token::Ignored) keep(entry);
    }
    // A "/" with nothing after it is kept.
    if (state == State::AfterDivide) keep(divide);
}

// Decoded entries wait here until their list is made at its final size; each thread decodes
// one record at a time.
ScriptTokenEntry* threadDecodedEntries(std::size_t room) {
    thread_local std::unique_ptr<ScriptTokenEntry[]> entries;
    thread_local std::size_t capacity = 0;
    if (room > capacity) {
        capacity = std::max(room, 2 * capacity);
        entries = std::make_unique_for_overwrite<ScriptTokenEntry[]>(capacity);
    }
    return entries.get();
}
} // namespace

DecodedScriptTokens decodeScriptTokenList(ResourceBytes record) {
    DecodedScriptTokens decoded;
    ScriptTokenEntry* entries = threadDecodedEntries(keptTokenRoom(record));
    std::size_t count = 0;
    decoded.mayNeedFixups = decodeEach(record, [&](const ScriptTokenEntry& entry) { entries[count++] = entry; });
    decoded.tokens = ScriptTokenList::fromEntries(entries, count, record);
    return decoded;
}

namespace {

// The kinds that decoding for a program must look at more closely than the common token,
// which it only copies: the end, ignored tokens, texts, "/" (which may open a comment) and
// the handler and closing keywords (whose positions the handler index needs). Their low
// bytes differ, so one look-up by the low byte tells them: the table holds, for each low
// byte, the kind of that low byte that needs care, or a kind of another low byte where there
// is none.
constexpr std::array<std::uint16_t, 256> carefulKinds = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned low = 0; low < 256; ++low) table[low] = static_cast<std::uint16_t>(low ^ 1);
    for (const std::uint16_t kind : {token::End, token::Ignored, token::StringLiteral, token::Identifier,
                                     token::Divide, token::Handler, token::EndHandler}) {
        if (table[kind & 0xff] != ((kind & 0xff) ^ 1)) throw "two careful kinds share a low byte";
        table[kind & 0xff] = kind;
    }
    return table;
}();

inline bool needsCare(std::uint16_t kind) { return carefulKinds[kind & 0xff] == kind; }

} // namespace

KeptScriptTokens decodeKeptScriptTokensInto(ResourceBytes record, ScriptTokenEntry* kept, std::size_t* marks) {
    const std::uint8_t* const data = record.data;
    const std::size_t size = record.size;
    const std::size_t slots = size / tokenRecordSize;
    // Counted in locals, which the loop keeps in registers.
    std::size_t count = 0;
    std::size_t markCount = 0;
    // Kept texts are counted from here, at or before each of them: from the first text met,
    // as texts follow the token records in the order of their tokens. A text before that
    // moves it back to its own token's record, before every later text, once at most.
    constexpr std::size_t noText = static_cast<std::size_t>(-1);
    std::size_t textsBegin = noText;
    bool mayNeedFixups = false;
    for (std::size_t slot = 0;; ++slot) {
        if (slot == slots) throwOutsideResource(); // no end token before the last whole token
        const std::uint64_t word = tokenRecordAt(data + slot * tokenRecordSize);
        const std::uint16_t kind = static_cast<std::uint16_t>(word);
        if ((word >> 48) != 0) {
            if (kind == token::End) break; // its padding is not read
            throwNonzeroPadding();
        }
        if (!needsCare(kind)) {
            kept[count++] = plainEntry(word);
            continue;
        }
        ScriptTokenEntry entry = plainEntry(word);
        if (token::hasText(kind)) {
            readStoredText(data, size, slot * tokenRecordSize, word, entry, mayNeedFixups);
            if (entry.textBegin < textsBegin) {
                const std::size_t from = textsBegin == noText ? entry.textBegin : slot * tokenRecordSize;
                if (textsBegin != noText)
                    for (std::size_t i = 0; i < count; ++i)
                        if (token::hasText(kept[i].kind))
                            kept[i].textBegin += static_cast<std::uint32_t>(textsBegin - from);
                textsBegin = from;
            }
            entry.textBegin -= static_cast<std::uint32_t>(textsBegin);
        } else if (kind == token::Handler || kind == token::EndHandler) {
            marks[markCount++] = count;
        } else if (kind == token::Divide) {
            // A second "/" right after opens a comment, which runs to the line break (kept) or
            // to the end; its tokens are checked like all others. Anything else keeps the "/"
            // and is taken as usual.
            const bool opensComment =
                slot + 1 < slots &&
                static_cast<std::uint16_t>(tokenRecordAt(data + (slot + 1) * tokenRecordSize)) == token::Divide;
            if (opensComment) {
                if ((tokenRecordAt(data + (slot + 1) * tokenRecordSize) >> 48) != 0) throwNonzeroPadding();
                for (slot += 2;; ++slot) {
                    if (slot == slots) throwOutsideResource();
                    const std::uint64_t inside = tokenRecordAt(data + slot * tokenRecordSize);
                    const std::uint16_t insideKind = static_cast<std::uint16_t>(inside);
                    if (insideKind == token::End) goto end;
                    if ((inside >> 48) != 0) throwNonzeroPadding();
                    if (token::hasText(insideKind)) {
                        ScriptTokenEntry dropped;
                        readStoredText(data, size, slot * tokenRecordSize, inside, dropped, mayNeedFixups);
                    } else if (insideKind == token::LineBreak) {
                        kept[count++] = plainEntry(inside);
                        break;
                    }
                }
                continue;
            }
        } else if (kind == token::Ignored) {
            continue;
        } else {
            break; // the end token
        }
        kept[count++] = entry;
    }
end:
    if (textsBegin == noText) textsBegin = size;
    KeptScriptTokens decoded;
    decoded.count = count;
    decoded.markCount = markCount;
    decoded.texts = {reinterpret_cast<const char*>(data) + textsBegin, size - textsBegin};
    decoded.mayNeedFixups = mayNeedFixups;
    return decoded;
}

void filterScriptTokenList(ScriptTokenList& tokens) {
    // Compacted in place: the filter has never kept more tokens than it has taken.
    ScriptTokenEntry* entries = tokens.editableEntries();
    std::size_t taken = 0;
    std::size_t kept = 0;
    keepUncommented(
        [&](ScriptTokenEntry& entry) {
            if (taken == tokens.size()) return false;
            entry = entries[taken++];
            return true;
        },
        [&](const ScriptTokenEntry& entry) { entries[kept++] = entry; });
    tokens.keepFirst(kept);
}

} // namespace vorn
