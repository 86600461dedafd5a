#include "game/script/script_token_list.hpp"

#include "game/script/script_fixups.hpp"

#include <algorithm>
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
    list.count_ = count;
    list.textsOffset_ = count * sizeof(ScriptTokenEntry);
    list.block_ = std::make_unique_for_overwrite<std::byte[]>(std::max<std::size_t>(list.textsOffset_ + textBytes, 1));
    return list;
}

ScriptTokenList ScriptTokenList::fromEntries(const ScriptTokenEntry* entries, std::size_t count, ResourceBytes bytes) {
    ScriptTokenList list = withRoom(count, bytes.size);
    if (count != 0) std::memcpy(list.block_.get(), entries, list.textsOffset_);
    if (bytes.size != 0) std::memcpy(list.block_.get() + list.textsOffset_, bytes.data, bytes.size);
    return list;
}

ScriptTokenList ScriptTokenList::fromTokens(const std::vector<ScriptToken>& tokens) {
    std::size_t textBytes = 0;
    for (const ScriptToken& token : tokens) textBytes += std::min(token.text.size(), tokenTextCapacity);
    ScriptTokenList list = withRoom(tokens.size(), textBytes);
    ScriptTokenEntry* entries = list.editableEntries();
    char* texts = reinterpret_cast<char*>(list.block_.get()) + list.textsOffset_;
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
        tokens[i].kind = entries()[i].kind;
        tokens[i].value = entries()[i].value;
        tokens[i].text = std::string(text(i));
    }
    return tokens;
}

namespace {

// Takes the stored tokens one at a time, checking each; `keep` receives them, and their
// count bounds the reservation (every token needs its own 8 bytes).
template <typename Keep> bool decodeEach(ResourceBytes record, std::vector<ScriptTokenEntry>& entries, Keep&& keep) {
    const std::size_t slots = record.size / tokenRecordSize;
    entries.reserve(slots);
    bool mayNeedFixups = false;
    const std::uint8_t* data = record.data;
    const std::size_t size = record.size;
    for (std::size_t slot = 0; slot < slots; ++slot) {
        const std::size_t offset = slot * tokenRecordSize;
        const std::uint8_t* at = data + offset;
        ScriptTokenEntry entry;
        entry.kind = u16At(at);
        if (entry.kind == token::End) return mayNeedFixups;
        entry.value = static_cast<std::int32_t>(u32At(at + 2));
        if ((at[6] | at[7]) != 0) throw std::runtime_error("nonzero script padding");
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
            if (!mayNeedFixups) mayNeedFixups = isScriptFixupName({reinterpret_cast<const char*>(data + textAt + 1), count});
        }
        keep(entry);
    }
    // No end token before the last whole token.
    throwOutsideResource();
}

// What filtering keeps, decided one token at a time and handed to `Sink`: a "/" waits to see
// whether the next token makes it a comment, which then runs up to the line break (kept) or
// to the end.
template <typename Sink> class TokenFilter {
public:
    explicit TokenFilter(Sink sink) : sink_(std::move(sink)) {}

    void take(const ScriptTokenEntry& entry) {
        if (inComment_) {
            if (entry.kind != token::LineBreak) return;
            inComment_ = false;
        } else if (waitingDivide_) {
            waitingDivide_ = false;
            if (entry.kind == token::Divide) {
                inComment_ = true;
                return;
            }
            keep(divide_);
        }
        if (entry.kind == token::Divide) {
            divide_ = entry;
            waitingDivide_ = true;
            return;
        }
        if (entry.kind != token::Ignored) keep(entry);
    }

    // The end of the list: a "/" with nothing after it is kept.
    std::size_t finish() {
        if (waitingDivide_) keep(divide_);
        waitingDivide_ = false;
        return handlerKeywords_;
    }

private:
    void keep(const ScriptTokenEntry& entry) {
        handlerKeywords_ += entry.kind == token::Handler ? 1 : 0;
        sink_(entry);
    }

    Sink sink_;
    ScriptTokenEntry divide_;
    bool waitingDivide_ = false;
    bool inComment_ = false;
    std::size_t handlerKeywords_ = 0;
};

// Decoded entries wait here until their list is made at its final size; each thread decodes
// one record at a time.
std::vector<ScriptTokenEntry>& threadDecodedEntries() {
    thread_local std::vector<ScriptTokenEntry> entries;
    entries.clear();
    return entries;
}
} // namespace

DecodedScriptTokens decodeScriptTokenList(ResourceBytes record) {
    DecodedScriptTokens decoded;
    std::vector<ScriptTokenEntry>& entries = threadDecodedEntries();
    decoded.mayNeedFixups = decodeEach(record, entries, [&](const ScriptTokenEntry& entry) { entries.push_back(entry); });
    decoded.tokens = ScriptTokenList::fromEntries(entries.data(), entries.size(), record);
    return decoded;
}

DecodedScriptTokens decodeKeptScriptTokenList(ResourceBytes record) {
    DecodedScriptTokens decoded;
    std::vector<ScriptTokenEntry>& entries = threadDecodedEntries();
    TokenFilter filter([&entries](const ScriptTokenEntry& entry) { entries.push_back(entry); });
    decoded.mayNeedFixups = decodeEach(record, entries, [&](const ScriptTokenEntry& entry) { filter.take(entry); });
    decoded.handlerKeywords = filter.finish();
    decoded.tokens = ScriptTokenList::fromEntries(entries.data(), entries.size(), record);
    return decoded;
}

std::size_t filterScriptTokenList(ScriptTokenList& tokens) {
    // Compacted in place: the filter has never kept more tokens than it has taken.
    ScriptTokenEntry* entries = tokens.editableEntries();
    std::size_t kept = 0;
    TokenFilter filter([&](const ScriptTokenEntry& entry) { entries[kept++] = entry; });
    for (std::size_t i = 0; i < tokens.size(); ++i) filter.take(ScriptTokenEntry(entries[i]));
    const std::size_t handlerKeywords = filter.finish();
    tokens.keepFirst(kept);
    return handlerKeywords;
}

} // namespace vorn
