#include "game/script/script_token_list.hpp"

#include "game/script/script_fixups.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <type_traits>

namespace vorn {

namespace {
constexpr std::size_t tokenRecordSize = 8;
constexpr std::size_t tokenTextCapacity = 255;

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

// Reads and checks the stored token at `offset` into `entry`; false at the end token.
// `mayNeedFixups` is set once a text could be a name the corrections look for.
inline bool readStoredToken(const std::uint8_t* data, std::size_t size, std::size_t offset, ScriptTokenEntry& entry,
                            bool& mayNeedFixups) {
    const std::uint64_t word = tokenRecordAt(data + offset);
    entry.kind = static_cast<std::uint16_t>(word);
    if (entry.kind == token::End) return false;
    entry.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(word >> 16));
    if ((word >> 48) != 0) throw std::runtime_error("nonzero script padding");
    if (token::hasText(entry.kind)) {
        // The stored value is signed; a negative distance reads as a huge unsigned one
        // and fails the same check as any other distance past the record.
        const std::uint32_t distance = static_cast<std::uint32_t>(entry.value);
        if (distance > size - offset) throw std::runtime_error("script string offset");
        const std::size_t textAt = offset + distance;
        if (textAt >= size) throwOutsideResource();
        const std::size_t count = data[textAt]; // a count byte never exceeds the capacity of 255
        if (size - (textAt + 1) < count) throwOutsideResource();
        entry.textBegin = static_cast<std::uint32_t>(textAt + 1);
        entry.textSize = static_cast<std::uint8_t>(count);
        if (!mayNeedFixups) {
            const std::string_view text{reinterpret_cast<const char*>(data + textAt + 1), count};
            if (mayBeScriptFixupName(text)) mayNeedFixups = isScriptFixupName(text);
        }
    } else {
        entry.textBegin = 0;
        entry.textSize = 0;
    }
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
// Its state stays in locals: this loop runs for every token of every program built, and
// the common token, outside a comment and not a "/", takes the first branch.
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

KeptScriptTokens decodeKeptScriptTokensInto(ResourceBytes record, ScriptTokenEntry* kept, std::size_t* marks) {
    // Counted in locals, which the loop keeps in registers.
    std::size_t count = 0;
    std::size_t markCount = 0;
    bool mayNeedFixups = false;
    const std::size_t slots = record.size / tokenRecordSize;
    std::size_t slot = 0; // stops at the end token, or at `slots` when there is none
    const auto next = [&](ScriptTokenEntry& entry) {
        if (slot == slots || !readStoredToken(record.data, record.size, slot * tokenRecordSize, entry, mayNeedFixups))
            return false;
        ++slot;
        return true;
    };
    const auto keep = [&](const ScriptTokenEntry& entry) {
        // The handler and closing keywords lie in the small run from Handler to EndHandler.
        if (static_cast<unsigned>(entry.kind - token::Handler) <= unsigned{token::EndHandler - token::Handler} &&
            (entry.kind == token::Handler || entry.kind == token::EndHandler))
            marks[markCount++] = count;
        kept[count++] = entry;
    };
    keepUncommented(next, keep);
    // No end token before the last whole token.
    if (slot == slots) throwOutsideResource();
    KeptScriptTokens decoded;
    decoded.count = count;
    decoded.markCount = markCount;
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
