/*
 * Turns step text into a list of checked steps, which is returned only when the whole text is
 * valid, so one bad line rejects all of it. Each line is split at white space, and its first word
 * picks the rule for the number and range of the others. Numbers are parsed straight into the step
 * while the rule is being tested.
 */
#include "game/app/replay_steps.hpp"

#include <charconv>
#include <sstream>
#include <stdexcept>

namespace vorn {

namespace {

// The whole word must be a number that fits 32 bits: "-5" passes, while "+5", "5x" and
// "3000000000" fail.
bool parseNumber(const std::string& text, std::int32_t& number) {
    const char* last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), last, number);
    return !text.empty() && error == std::errc() && stop == last;
}

ReplayStep parseLine(const std::string& line, const std::vector<std::string>& words) {
    ReplayStep step;
    step.words = words;
    const std::string& name = words[0];
    // Callers put the word count first in the condition, so && stops before a missing word is
    // indexed.
    const auto expect = [&](bool ok) {
        if (!ok) throw std::runtime_error("replay step not understood: " + line);
    };
    if (name == "tick") {
        step.kind = ReplayStep::Tick;
        // Set before parsing, so a plain "tick" keeps 1; "tick 0" is accepted too.
        step.number = 1;
        expect(words.size() == 1 || (words.size() == 2 && parseNumber(words[1], step.number) && step.number >= 0));
    } else if (name == "mousedown") {
        step.kind = ReplayStep::MouseDown;
        expect(words.size() == 3 && parseNumber(words[1], step.x) && parseNumber(words[2], step.y) && step.x >= 0 &&
               step.x < 512 && step.y >= 0 && step.y < 384);
    } else if (name == "key") {
        step.kind = ReplayStep::Key;
        expect(words.size() == 2 && parseNumber(words[1], step.number) && step.number > 0 && step.number < 256);
    } else if (name == "menu") {
        step.kind = ReplayStep::Menu;
        expect(words.size() == 2);
    } else if (name == "idle") {
        step.kind = ReplayStep::Idle;
        expect(words.size() == 1);
    } else if (name == "choose") {
        step.kind = ReplayStep::Choose;
        expect(words.size() == 2 && parseNumber(words[1], step.number) && step.number >= 0 && step.number < 5);
    } else if (name == "interrupt") {
        step.kind = ReplayStep::Interrupt;
        expect(words.size() == 1);
    } else if (name == "answer") {
        step.kind = ReplayStep::Answer;
        // Searching from position 0 tests the prefix only, so "s:" with nothing after it passes. A
        // path with a space splits into more words and is rejected.
        expect(words.size() == 3 && (words[1] == "save-path" || words[1] == "load-path") &&
               words[2].rfind("s:", 0) == 0);
    } else if (name == "render") {
        step.kind = ReplayStep::Render;
        expect(words.size() == 2 || words.size() == 3);
    } else if (name == "save" || name == "open") {
        step.kind = name == "save" ? ReplayStep::Save : ReplayStep::Open;
        expect(words.size() == 2);
    } else if (name == "call" || name == "move" || name == "figures" || name == "finish" || name == "timeout" ||
               name == "repeat" || name == "reply") {
        // These names get their own message, so a step known to the runner is not reported as a
        // misspelling.
        throw std::runtime_error("replay step not available in the game window: " + name);
    } else {
        expect(false);
    }
    return step;
}

} // namespace

std::vector<ReplayStep> parseReplaySteps(const std::string& text) {
    std::vector<ReplayStep> steps;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // The split would drop the carriage return anyway; removing it here keeps it out of the
        // error message that quotes the line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::vector<std::string> split;
        for (std::string word; words >> word;) split.push_back(word);
        // The empty test must come first, as split[0] needs a word. An indented '#' also marks a
        // comment.
        if (split.empty() || split[0][0] == '#') continue;
        steps.push_back(parseLine(line, split));
    }
    return steps;
}

} // namespace vorn
