#pragma once
// The token list a program runs from: kinds and values side by side with the text of
// string literals and identifiers left in one copy of the record, so building a program
// makes no string per token.
//
// `decodeScriptTokenList` checks the record exactly as `decodeScriptTokens` does and fails
// with the same messages; it also notes whether a text could be one that the corrections
// of faulty original scripts look for, so clean records need not be hashed.

#include "game/formats/resource_bytes.hpp"
#include "game/script/script_token.hpp"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace vorn {

struct ScriptTokenEntry {
    std::uint16_t kind = 0;
    std::uint8_t textSize = 0;  // at most 255, the capacity of a text
    std::int32_t value = 0;
    std::uint32_t textBegin = 0; // into ScriptTokenList::text; unused when textSize is 0
};

// Entries and the bytes their texts point into share one block, made once at its final
// size: a list made alone is one allocation. A program keeps its list inside its own block
// instead, and holds a list that only views it (`viewing`).
class ScriptTokenList {
public:
    std::size_t size() const { return count_; }
    const ScriptTokenEntry& entry(std::size_t i) const { return entries_[i]; }
    const ScriptTokenEntry* entries() const { return entries_; }
    std::uint16_t kind(std::size_t i) const { return entries_[i].kind; }
    std::string_view text(std::size_t i) const {
        const ScriptTokenEntry& item = entries_[i];
        return {texts_ + item.textBegin, item.textSize};
    }
    // The bytes the texts lie in; every entry's text is inside them.
    std::string_view textBytes() const { return {texts_, textBytes_}; }

    // The entries with a copy of the bytes their texts lie in, so the texts outlive the
    // container they came from.
    static ScriptTokenList fromEntries(const ScriptTokenEntry* entries, std::size_t count, ResourceBytes bytes);
    // For tokens given as a list (texts appended one after the other).
    static ScriptTokenList fromTokens(const std::vector<ScriptToken>& tokens);
    std::vector<ScriptToken> toTokens() const;
    // A list over entries and text bytes kept elsewhere, valid as long as they are.
    static ScriptTokenList viewing(ScriptTokenEntry* entries, std::size_t count, std::string_view textBytes);

    // For filtering in place: the entries to rewrite, then how many of them are kept.
    ScriptTokenEntry* editableEntries() { return entries_; }
    void keepFirst(std::size_t count) { count_ = count; }

private:
    static ScriptTokenList withRoom(std::size_t count, std::size_t textBytes);
    // The text bytes of a list just made by `withRoom`, to fill.
    char* ownTexts() { return reinterpret_cast<char*>(block_.get()) + count_ * sizeof(ScriptTokenEntry); }

    std::unique_ptr<std::byte[]> block_; // the entries, then the text bytes; empty for a view
    ScriptTokenEntry* entries_ = nullptr;
    const char* texts_ = nullptr;
    std::size_t count_ = 0;
    std::size_t textBytes_ = 0;
};

struct DecodedScriptTokens {
    ScriptTokenList tokens;
    // Some text reads, folded, as one of the names the corrections of faulty original
    // scripts look at; without one, no correction can change the list.
    bool mayNeedFixups = false;
};

DecodedScriptTokens decodeScriptTokenList(ResourceBytes record);

// Drops comments ("/" "/" up to the line break, which is kept, or to the end) and ignored
// tokens, in place.
void filterScriptTokenList(ScriptTokenList& tokens);

// Decoding and filtering in one pass: every token is checked as `decodeScriptTokenList`
// checks it, with the same failures, and `kept` (room for at least `keptTokenRoom(record)`
// entries) receives what `filterScriptTokenList` would keep of it. `marks` (room as for
// `kept`) receives, in order, the positions in `kept` of the handler and closing keywords,
// which are all a handler index needs to look at. The texts of the kept entries lie in
// `texts`, a part of the record that starts at the first of them where texts follow the
// token records (as they do), so a builder that keeps the entries need not keep the token
// records too. The corrections of faulty original scripts work on the list as stored, so when
// `mayNeedFixups` is set the record must be decoded again without filtering.
struct KeptScriptTokens {
    std::size_t count = 0;
    std::size_t markCount = 0;
    std::string_view texts; // the bytes the entries' texts lie in, within the record
    bool mayNeedFixups = false;
};
inline std::size_t keptTokenRoom(ResourceBytes record) { return record.size / 8; }
KeptScriptTokens decodeKeptScriptTokensInto(ResourceBytes record, ScriptTokenEntry* kept, std::size_t* marks);

} // namespace vorn
