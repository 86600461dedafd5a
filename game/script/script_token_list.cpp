#include "game/script/script_token_list.hpp"

#include "game/script/script_fixups.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>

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

void ScriptTokenList::keepBytes(ResourceBytes record) {
    bytes_ = std::make_unique_for_overwrite<char[]>(record.size == 0 ? 1 : record.size);
    if (record.size != 0) std::memcpy(bytes_.get(), record.data, record.size);
}

ScriptTokenList ScriptTokenList::fromTokens(const std::vector<ScriptToken>& tokens) {
    std::size_t textBytes = 0;
    for (const ScriptToken& token : tokens) textBytes += token.text.size();
    ScriptTokenList list;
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

} // namespace

DecodedScriptTokens decodeScriptTokenList(ResourceBytes record) {
    DecodedScriptTokens decoded;
    std::vector<ScriptTokenEntry>& entries = decoded.tokens.entries;
    decoded.mayNeedFixups = decodeEach(record, entries, [&](const ScriptTokenEntry& entry) { entries.push_back(entry); });
    decoded.tokens.keepBytes(record);
    return decoded;
}

DecodedScriptTokens decodeKeptScriptTokenList(ResourceBytes record) {
    DecodedScriptTokens decoded;
    std::vector<ScriptTokenEntry>& entries = decoded.tokens.entries;
    TokenFilter filter([&entries](const ScriptTokenEntry& entry) { entries.push_back(entry); });
    decoded.mayNeedFixups = decodeEach(record, entries, [&](const ScriptTokenEntry& entry) { filter.take(entry); });
    decoded.handlerKeywords = filter.finish();
    decoded.tokens.keepBytes(record);
    return decoded;
}

std::size_t filterScriptTokenList(ScriptTokenList& tokens) {
    // Compacted in place: the filter has never kept more tokens than it has taken.
    std::vector<ScriptTokenEntry>& entries = tokens.entries;
    std::size_t kept = 0;
    TokenFilter filter([&](const ScriptTokenEntry& entry) { entries[kept++] = entry; });
    for (std::size_t i = 0; i < entries.size(); ++i) filter.take(ScriptTokenEntry(entries[i]));
    const std::size_t handlerKeywords = filter.finish();
    entries.resize(kept);
    return handlerKeywords;
}

} // namespace vorn
