#include "game/script/script_program.hpp"

#include "game/script/script_error.hpp"
#include "game/script/script_fixups.hpp"
#include "game/script/script_handler_compiler.hpp"
#include "game/script/script_token_decoder.hpp"

#include <unordered_map>

namespace vorn {

struct ScriptProgram::Impl {
    std::vector<ScriptToken> tokens;
    std::unordered_map<std::string, HandlerRange, NameHash, NameEqual> handlers;
    // Node-based, so handlers handed out stay put while others are added.
    mutable std::unordered_map<std::string, CompiledHandler, NameHash, NameEqual> compiled;

    // The folded name and the compiled handler, or nullptr.
    template <typename Name>
    const std::pair<const std::string, CompiledHandler>* compiledEntry(const Name& name) const {
        const auto cached = compiled.find(name);
        if (cached != compiled.end()) return &*cached;
        const auto range = handlers.find(name);
        if (range == handlers.end()) return nullptr;
        try {
            CompiledHandler handler = compileScriptHandler(tokens, range->second.begin, range->second.end);
            return &*compiled.emplace(range->first, std::move(handler)).first;
        } catch (const ScriptError& error) {
            rethrowWithPrefix(error, "handler " + range->first + ": ");
        }
    }

    template <typename Name> const CompiledHandler* compiledHandler(const Name& name) const {
        const auto* entry = compiledEntry(name);
        return entry != nullptr ? &entry->second : nullptr;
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

ScriptProgram ScriptProgram::fromTokens(std::vector<ScriptToken> tokens) {
    auto impl = std::make_shared<Impl>();
    impl->tokens = filterScriptTokens(std::move(tokens));
    const std::vector<ScriptToken>& kept = impl->tokens;
    for (std::size_t j = 0; j + 1 < kept.size(); ++j) {
        if (kept[j].kind != token::Handler) continue;
        if (kept[j + 1].kind != token::Identifier) throw ScriptError(14, "code name expected");
        HandlerRange range{j + 2, j + 2};
        while (range.end < kept.size() && kept[range.end].kind != token::Handler &&
               kept[range.end].kind != token::EndHandler)
            ++range.end;
        impl->handlers.insert_or_assign(foldName(kept[j + 1].text), range);
    }
    ScriptProgram program;
    program.impl_ = std::move(impl);
    return program;
}

ScriptProgram::ScriptProgram(ResourceBytes record)
    : ScriptProgram(fromTokens(applyScriptFixups(record, decodeScriptTokens(record)))) {}

bool ScriptProgram::hasHandler(std::string_view foldedName) const {
    return impl_->handlers.find(foldedName) != impl_->handlers.end();
}

const CompiledHandler* ScriptProgram::compiledHandler(std::string_view foldedName) const {
    return impl_->compiledHandler(foldedName);
}

const CompiledHandler* ScriptProgram::compiledHandler(const HashedName& foldedName) const {
    return impl_->compiledHandler(foldedName);
}

const CompiledHandler* ScriptProgram::compiledHandler(const UnfoldedName& name, std::string_view& foldedName) const {
    const auto* entry = impl_->compiledEntry(name);
    if (entry == nullptr) return nullptr;
    foldedName = entry->first;
    return &entry->second;
}

const std::vector<ScriptToken>& ScriptProgram::tokens() const { return impl_->tokens; }

} // namespace vorn
