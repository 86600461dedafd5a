#pragma once
// The platform's argument splitting (CommandLineToArgvW and the C runtime agree on these rules
// for what the launcher writes), so the game's own parser can read back what the launcher
// built without Windows at hand.

#include <string>
#include <vector>

namespace vorn::testing {

inline std::vector<std::u16string> splitWindowsCommandLine(const std::u16string& line) {
    std::vector<std::u16string> arguments;
    std::size_t i = 0;
    // The program name: up to the closing quote, or to white space, with no escapes.
    std::u16string program;
    if (i < line.size() && line[i] == u'"') {
        for (++i; i < line.size() && line[i] != u'"'; ++i) program += line[i];
        if (i < line.size()) ++i;
    } else {
        for (; i < line.size() && line[i] != u' ' && line[i] != u'\t'; ++i) program += line[i];
    }
    arguments.push_back(program);
    while (true) {
        while (i < line.size() && (line[i] == u' ' || line[i] == u'\t')) ++i;
        if (i >= line.size()) break;
        std::u16string argument;
        bool quoted = false;
        while (i < line.size() && (quoted || (line[i] != u' ' && line[i] != u'\t'))) {
            if (line[i] == u'\\') {
                std::size_t backslashes = 0;
                while (i < line.size() && line[i] == u'\\') ++backslashes, ++i;
                if (i < line.size() && line[i] == u'"') {
                    argument.append(backslashes / 2, u'\\');
                    if (backslashes % 2 == 1) {
                        argument += u'"';
                        ++i;
                    }
                } else {
                    argument.append(backslashes, u'\\');
                }
            } else if (line[i] == u'"') {
                if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                    argument += u'"';
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                argument += line[i++];
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

} // namespace vorn::testing
