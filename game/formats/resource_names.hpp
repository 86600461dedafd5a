#pragma once
// Name matching for templates, poses, scenes and stars: equal after folding ASCII letters
// to lower case, byte by byte. Other bytes compare as they are.

#include <string_view>

namespace vorn {

inline char foldAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAsciiLetter(a[i]) != foldAsciiLetter(b[i])) return false;
    return true;
}

} // namespace vorn
