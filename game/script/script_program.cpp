#include "game/script/script_program.hpp"

#include "game/formats/fnv1a.hpp"
#include "game/formats/resource_names.hpp"
#include "game/script/script_error.hpp"
#include "game/script/script_fixups.hpp"
#include "game/script/script_handler_compiler.hpp"
#include "game/script/script_token_list.hpp"

#include <algorithm>
#include <optional>

namespace vorn {

namespace {

struct IndexedHandler {
    IndexedHandler(std::string folded, std::size_t nameHash, HandlerRange handlerRange)
        : hash(nameHash), name(std::move(folded)), range(handlerRange) {}

    std::size_t hash = 0; // hashName of the folded name
    std::string name;     // folded
    HandlerRange range;
    // Compiled on first use; stays put once made, as the index is not changed after it is
    // built.
    mutable std::optional<CompiledHandler> compiled;
};

// A handler as the walk over the tokens finds it, before its entry is made: small enough to
// sort and thin out without moving whole entries.
struct FoundHandler {
    std::size_t hash;
    std::size_t nameToken;
    HandlerRange range;
};

// The walks of one thread share this room; a program is indexed at a time per thread.
std::vector<FoundHandler>& threadFoundHandlers() {
    thread_local std::vector<FoundHandler> found;
    found.clear();
    return found;
}

// Whether a later handler of the same name replaces the found one.
bool supersededLater(const ScriptTokenList& tokens, const std::vector<FoundHandler>& found, std::size_t i) {
    const std::string_view name = tokens.text(found[i].nameToken);
    for (std::size_t later = i + 1; later < found.size() && found[later].hash == found[i].hash; ++later)
        if (sameNameIgnoringCase(name, tokens.text(found[later].nameToken))) return true;
    return false;
}

bool sameName(const IndexedHandler& entry, std::string_view folded) { return entry.name == folded; }
bool sameName(const IndexedHandler& entry, const HashedName& folded) { return entry.name == folded.text; }
bool sameName(const IndexedHandler& entry, const UnfoldedName& name) { return sameFoldedName(name.written, entry.name); }

std::size_t hashOf(std::string_view folded) { return hashName(folded); }
std::size_t hashOf(const HashedName& folded) { return folded.hash; }
std::size_t hashOf(const UnfoldedName& name) { return name.hash; }

} // namespace

struct ScriptProgram::Impl {
    Impl() {} // filled by the builder; nothing to clear first

    ScriptTokenList tokens;
    // Sorted by hash, one entry per name: a program has a handful of handlers to dozens,
    // for which a sorted run searched by halves beats a hash table on building and on
    // finding alike.
    std::vector<IndexedHandler> handlers;
    mutable std::optional<std::vector<ScriptToken>> tokenCopy; // made for tokens() only

    template <typename Name> const IndexedHandler* find(const Name& name) const {
        const std::size_t hash = hashOf(name);
        auto at = std::lower_bound(handlers.begin(), handlers.end(), hash,
                                   [](const IndexedHandler& entry, std::size_t wanted) { return entry.hash < wanted; });
        for (; at != handlers.end() && at->hash == hash; ++at)
            if (sameName(*at, name)) return &*at;
        return nullptr;
    }

    // The handler's entry with its compiled form, or nullptr when there is no such handler.
    template <typename Name> const IndexedHandler* compiledEntry(const Name& name) const {
        const IndexedHandler* entry = find(name);
        if (entry == nullptr || entry->compiled) return entry;
        // A handler that fails to compile is not kept, and fails again when next asked for.
        try {
            compileScriptHandlerInto(tokens, entry->range.begin, entry->range.end, entry->compiled.emplace());
        } catch (const ScriptError& error) {
            entry->compiled.reset();
            rethrowWithPrefix(error, "handler " + entry->name + ": ");
        } catch (...) {
            entry->compiled.reset();
            throw;
        }
        return entry;
    }

    template <typename Name> const CompiledHandler* compiledHandler(const Name& name) const {
        const IndexedHandler* entry = compiledEntry(name);
        return entry != nullptr ? &*entry->compiled : nullptr;
    }

    // One walk over the kept tokens: a handler keyword followed by its name opens a handler,
    // which the next handler or closing keyword after the name ends (or the list's end).
    // Entries are sorted by hash; of handlers with the same name, the later one is kept.
    void index(std::size_t handlerKeywords) {
        const ScriptTokenEntry* kept = tokens.entries();
        const std::size_t count = tokens.size();
        std::vector<FoundHandler>& found = threadFoundHandlers();
        found.reserve(handlerKeywords);
        constexpr std::size_t none = static_cast<std::size_t>(-1);
        std::size_t open = none; // the handler whose end is not found yet
        for (std::size_t j = 0; j < count; ++j) {
            const std::uint16_t kind = kept[j].kind;
            if (kind != token::Handler && kind != token::EndHandler) continue;
            if (open != none && j >= found[open].range.begin) {
                found[open].range.end = j;
                open = none;
            }
            if (kind != token::Handler || j + 1 == count) continue;
            if (kept[j + 1].kind != token::Identifier) throw ScriptError(14, "code name expected");
            found.push_back({hashName(tokens.text(j + 1)), j + 1, HandlerRange{j + 2, count}});
            open = found.size() - 1;
        }
        std::sort(found.begin(), found.end(), [](const FoundHandler& a, const FoundHandler& b) {
            return a.hash != b.hash ? a.hash < b.hash : a.range.begin < b.range.begin;
        });
        handlers.reserve(found.size());
        for (std::size_t i = 0; i < found.size(); ++i)
            if (!supersededLater(tokens, found, i))
                handlers.emplace_back(foldName(tokens.text(found[i].nameToken)), found[i].hash, found[i].range);
    }
};

std::vector<ScriptToken> filterScriptTokens(std::vector<ScriptToken> tokens) {
    // Compacted in place: the kept tokens move down, no text is copied.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == token::Divide && i + 1 < tokens.size() && tokens[i + 1].kind == token::Divide) {
            while (i < tokens.size() && tokens[i].kind != token::LineBreak) ++i;
            if (i == tokens.size()) break;
        }
        if (tokens[i].kind == token::Ignored) continue;
        if (kept != i) tokens[kept] = std::move(tokens[i]);
        ++kept;
    }
    tokens.resize(kept);
    return tokens;
}

ScriptProgram ScriptProgram::fromTokenList(ScriptTokenList tokens) {
    const std::size_t handlerKeywords = filterScriptTokenList(tokens);
    return fromKeptTokenList(std::move(tokens), handlerKeywords);
}

ScriptProgram ScriptProgram::fromKeptTokenList(ScriptTokenList kept, std::size_t handlerKeywords) {
    auto impl = std::make_shared<Impl>();
    impl->tokens = std::move(kept);
    impl->index(handlerKeywords);
    ScriptProgram program;
    program.impl_ = std::move(impl);
    return program;
}

ScriptProgram ScriptProgram::fromTokens(std::vector<ScriptToken> tokens) {
    return fromTokenList(ScriptTokenList::fromTokens(tokens));
}

ScriptProgram ScriptProgram::fromRecord(ResourceBytes record) {
    DecodedScriptTokens kept = decodeKeptScriptTokenList(record);
    if (!kept.mayNeedFixups) return fromKeptTokenList(std::move(kept.tokens), kept.handlerKeywords);
    // The corrections of faulty original scripts match the list as stored.
    DecodedScriptTokens stored = decodeScriptTokenList(record);
    const std::vector<ScriptFixupRule> rules = scriptFixupRulesFor(fnv1a64(record.data, record.size));
    if (rules.empty()) return fromTokenList(std::move(stored.tokens));
    return fromTokenList(ScriptTokenList::fromTokens(applyScriptFixupRules(stored.tokens.toTokens(), rules)));
}

ScriptProgram::ScriptProgram(ResourceBytes record) : ScriptProgram(fromRecord(record)) {}

bool ScriptProgram::hasHandler(std::string_view foldedName) const { return impl_->find(foldedName) != nullptr; }

const CompiledHandler* ScriptProgram::compiledHandler(std::string_view foldedName) const {
    return impl_->compiledHandler(foldedName);
}

const CompiledHandler* ScriptProgram::compiledHandler(const HashedName& foldedName) const {
    return impl_->compiledHandler(foldedName);
}

const CompiledHandler* ScriptProgram::compiledHandler(const UnfoldedName& name, std::string_view& foldedName) const {
    const IndexedHandler* entry = impl_->compiledEntry(name);
    if (entry == nullptr) return nullptr;
    foldedName = entry->name;
    return &*entry->compiled;
}

const std::vector<ScriptToken>& ScriptProgram::tokens() const {
    if (!impl_->tokenCopy) impl_->tokenCopy = impl_->tokens.toTokens();
    return *impl_->tokenCopy;
}

} // namespace vorn
