#pragma once
// Folded names with their hash computed once, and the globals table that is searched
// with them, so a running script never rehashes the text of a name it already knows.

#include "game/script/script_value.hpp"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorn {

inline std::size_t hashName(std::string_view folded) { return std::hash<std::string_view>{}(folded); }

// A folded name and its hash; a lookup key for the tables below.
struct HashedName {
    std::string text;
    std::size_t hash = 0;

    HashedName() = default;
    explicit HashedName(std::string folded) : text(std::move(folded)), hash(hashName(text)) {}
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return hashName(name); }
    std::size_t operator()(const std::string& name) const { return hashName(name); }
    std::size_t operator()(const char* name) const { return hashName(name); }
    std::size_t operator()(const HashedName& name) const { return name.hash; }
};

struct NameEqual {
    using is_transparent = void;
    static std::string_view view(std::string_view name) { return name; }
    static std::string_view view(const std::string& name) { return name; }
    static std::string_view view(const char* name) { return name; }
    static std::string_view view(const HashedName& name) { return name.text; }
    template <typename A, typename B> bool operator()(const A& a, const B& b) const {
        return view(a) == view(b);
    }
};

// Global variables by folded name.
using ScriptGlobals = std::unordered_map<std::string, ScriptValue, NameHash, NameEqual>;

} // namespace vorn
