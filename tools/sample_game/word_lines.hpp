#pragma once
// The sample game's text sources (the manifest, movie sources) are lines of words separated
// by spaces; blank lines and lines starting with '#' are notes.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::sample {

// Calls `entry` with the words of every line that is not a note. A failure of an entry is
// rethrown as std::runtime_error "LABEL line N: MESSAGE".
template <typename Entry>
void forEachWordLine(const std::filesystem::path& file, const std::string& label, Entry&& entry) {
    std::ifstream text(file);
    if (!text) throw std::runtime_error("cannot open " + file.string());
    int lineNumber = 0;
    for (std::string line; std::getline(text, line);) {
        ++lineNumber;
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        if (fields.empty() || fields[0][0] == '#') continue;
        try {
            entry(fields);
        } catch (const std::exception& error) {
            throw std::runtime_error(label + " line " + std::to_string(lineNumber) + ": " + error.what());
        }
    }
}

} // namespace vorn::sample
