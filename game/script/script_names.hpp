#pragma once
// Folded names with their hash computed once, and the globals table that is searched
// with them, so a running script never rehashes the text of a name it already knows.

#include "game/script/script_value.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vorn {

namespace detail {

// Folds the ASCII capitals among eight bytes at once (see foldByte): a byte is a capital
// when its low seven bits lie in 'A'..'Z' and its high bit is clear. The sums stay below
// 0x100 in every byte, so no carry crosses into a neighbour.
inline std::uint64_t foldEightBytes(std::uint64_t bytes) {
    constexpr std::uint64_t ones = 0x0101010101010101u;
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    const std::uint64_t low = bytes & ~highBits;
    const std::uint64_t atLeastA = low + (0x80 - 'A') * ones;
    const std::uint64_t pastZ = low + (0x80 - 'Z' - 1) * ones;
    const std::uint64_t capitals = atLeastA & ~pastZ & ~bytes & highBits;
    return bytes | (capitals >> 2); // 0x80 >> 2 is the 0x20 between a capital and its small letter
}

inline std::uint64_t mixNameWord(std::uint64_t hash, std::uint64_t word) {
    hash = (hash ^ word) * 0x9e3779b97f4a7c15u;
    return hash ^ (hash >> 29);
}

inline std::uint64_t loadEightBytes(const char* bytes) {
    std::uint64_t word;
    std::memcpy(&word, bytes, 8);
    return word;
}

// The last `count` (1..7) bytes before `end` of a text of `size` bytes, in the low bytes
// of a word: one load that overlaps what came before when the text is long enough.
inline std::uint64_t loadTail(const char* end, std::size_t count, std::size_t size) {
    if (size >= 8) return loadEightBytes(end - 8) >> (8 * (8 - count));
    // A text shorter than a word is all tail. It is read in two loads, which may overlap and
    // then put the same byte in the same place, rather than a byte at a time.
    const char* const at = end - count;
    if (count >= 4) {
        std::uint32_t low;
        std::uint32_t high;
        std::memcpy(&low, at, 4);
        std::memcpy(&high, end - 4, 4);
        return low | (static_cast<std::uint64_t>(high) << (8 * (count - 4)));
    }
    const auto byteAt = [at](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(at[i])); };
    return byteAt(0) | (byteAt(count / 2) << (8 * (count / 2))) | (byteAt(count - 1) << (8 * (count - 1)));
}

inline std::uint64_t nameHashSeed(std::size_t size) { return 0x6a09e667f3bcc908u ^ size; }

inline std::size_t finishNameHash(std::uint64_t hash) {
    hash *= 0xbf58476d1ce4e5b9u;
    return static_cast<std::size_t>(hash ^ (hash >> 31));
}

} // namespace detail

// Writes `name` folded (see foldByte) to `to`, which has room for its bytes; `to` may be
// the name's own bytes. Eight bytes at a time: names are folded whenever a script or entity
// is opened.
inline void writeFoldedName(std::string_view name, char* to) {
    const std::size_t size = name.size();
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        const std::uint64_t word = detail::foldEightBytes(detail::loadEightBytes(name.data() + at));
        std::memcpy(to + at, &word, 8);
    }
    for (; at < size; ++at) to[at] = foldByte(name[at]);
}

// The hash of a name as if it were folded: a name and its folded form hash alike, so the
// tables below, keyed by folded names, can be searched with a name as a script wrote it
// without folding a copy first. Eight bytes at a time: names are short and looked up often.
inline std::size_t hashName(std::string_view name) {
    const char* bytes = name.data();
    const std::size_t size = name.size();
    std::uint64_t hash = detail::nameHashSeed(size);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8)
        hash = detail::mixNameWord(hash, detail::foldEightBytes(detail::loadEightBytes(bytes + at)));
    if (at != size)
        hash = detail::mixNameWord(hash, detail::foldEightBytes(detail::loadTail(bytes + size, size - at, size)));
    return detail::finishNameHash(hash);
}

// Writes `name` folded to `to` and gives the hash hashName gives it, in one pass over its
// words: the compiler stores and hashes every name it meets. `to` has room for the name's
// bytes rounded up to whole words, as the last word is stored whole.
inline std::size_t writeFoldedNameHashing(std::string_view name, char* to) {
    const char* bytes = name.data();
    const std::size_t size = name.size();
    std::uint64_t hash = detail::nameHashSeed(size);
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        const std::uint64_t word = detail::foldEightBytes(detail::loadEightBytes(bytes + at));
        std::memcpy(to + at, &word, 8);
        hash = detail::mixNameWord(hash, word);
    }
    if (at != size) {
        const std::uint64_t word = detail::foldEightBytes(detail::loadTail(bytes + size, size - at, size));
        std::memcpy(to + at, &word, 8);
        hash = detail::mixNameWord(hash, word);
    }
    return detail::finishNameHash(hash);
}

namespace detail {
// Whether `a`, each word passed through `fold`, equals `b`, a word at a time: names are
// short, and calling the library's comparison costs more than comparing.
template <typename Fold> bool sameWords(std::string_view a, std::string_view b, Fold fold) {
    const std::size_t size = a.size();
    if (size != b.size()) return false;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8)
        if (fold(loadEightBytes(a.data() + at)) != loadEightBytes(b.data() + at)) return false;
    if (at == size) return true;
    const std::size_t left = size - at;
    return fold(loadTail(a.data() + size, left, size)) == loadTail(b.data() + size, left, size);
}
} // namespace detail

// Whether a name as written equals a folded name.
inline bool sameFoldedName(std::string_view written, std::string_view folded) {
    return detail::sameWords(written, folded, detail::foldEightBytes);
}

// Whether two folded names are the same.
inline bool sameName(std::string_view a, std::string_view b) {
    return detail::sameWords(a, b, [](std::uint64_t word) { return word; });
}

// A name as a script wrote it, not folded, with the hash its folded form has: a lookup key
// for the tables below that spares folding a copy of the name.
struct UnfoldedName {
    std::string_view written;
    std::size_t hash = 0;

    explicit UnfoldedName(std::string_view name) : written(name), hash(hashName(name)) {}
};

// A name that is folded already, with the hash of its text: a lookup key for the tables
// below that is neither hashed nor folded again.
struct FoldedName {
    std::string_view text;
    std::size_t hash = 0;
};

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return hashName(name); }
    std::size_t operator()(const std::string& name) const { return hashName(name); }
    std::size_t operator()(const char* name) const { return hashName(name); }
    std::size_t operator()(const UnfoldedName& name) const { return name.hash; }
    std::size_t operator()(const FoldedName& name) const { return name.hash; }
};

struct NameEqual {
    using is_transparent = void;
    static std::string_view view(std::string_view name) { return name; }
    static std::string_view view(const std::string& name) { return name; }
    static std::string_view view(const char* name) { return name; }
    static std::string_view view(const FoldedName& name) { return name.text; }
    template <typename A, typename B> bool operator()(const A& a, const B& b) const {
        return view(a) == view(b);
    }
    // The stored keys are folded; the unfolded name is the searched one.
    template <typename Stored> bool operator()(const UnfoldedName& a, const Stored& b) const {
        return sameFoldedName(a.written, view(b));
    }
    template <typename Stored> bool operator()(const Stored& a, const UnfoldedName& b) const {
        return sameFoldedName(b.written, view(a));
    }
};

// Global variables by folded name.
using ScriptGlobals = std::unordered_map<std::string, ScriptValue, NameHash, NameEqual>;

} // namespace vorn
