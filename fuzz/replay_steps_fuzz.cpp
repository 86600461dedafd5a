// Replay step files from arbitrary bytes: a file is either read into steps that keep every
// number inside its range, or refused with one of the reader's two messages. Steps read back
// from their own words (one line each) give the same steps.

#include "game/app/replay_steps.hpp"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The only refusals the reader gives; the rest of the message is one line of the input.
bool isReaderRefusal(const std::string& message, const std::string& input) {
    for (const std::string prefix : {"replay step not understood: ", "replay step not available in the game window: "}) {
        if (!startsWith(message, prefix)) continue;
        const std::string rest = message.substr(prefix.size());
        return rest.find('\n') == std::string::npos && input.find(rest) != std::string::npos;
    }
    return false;
}

void checkStep(const vorn::ReplayStep& step) {
    require(!step.words.empty() && !step.words[0].empty() && step.words[0][0] != '#');
    switch (step.kind) {
    case vorn::ReplayStep::Tick:
        require(step.words.size() <= 2 && step.number >= 0);
        break;
    case vorn::ReplayStep::MouseDown:
        require(step.words.size() == 3 && step.x >= 0 && step.x < 512 && step.y >= 0 && step.y < 384);
        break;
    case vorn::ReplayStep::Key:
        require(step.words.size() == 2 && step.number > 0 && step.number < 256);
        break;
    case vorn::ReplayStep::Choose:
        require(step.words.size() == 2 && step.number >= 0 && step.number < 5);
        break;
    case vorn::ReplayStep::Answer:
        require(step.words.size() == 3 && startsWith(step.words[2], "s:"));
        break;
    case vorn::ReplayStep::Menu:
    case vorn::ReplayStep::Save:
    case vorn::ReplayStep::Open:
        require(step.words.size() == 2);
        break;
    case vorn::ReplayStep::Render:
        require(step.words.size() == 2 || step.words.size() == 3);
        break;
    case vorn::ReplayStep::Idle:
    case vorn::ReplayStep::Interrupt:
        require(step.words.size() == 1);
        break;
    default:
        require(false);
    }
}

bool sameSteps(const std::vector<vorn::ReplayStep>& a, const std::vector<vorn::ReplayStep>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].words != b[i].words || a[i].number != b[i].number || a[i].x != b[i].x ||
            a[i].y != b[i].y)
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<vorn::ReplayStep> steps;
    try {
        steps = vorn::parseReplaySteps(text);
    } catch (const std::runtime_error& error) {
        require(isReaderRefusal(error.what(), text));
        return 0;
    }
    // Anything else thrown escapes and is reported as a finding.

    std::string written;
    for (const vorn::ReplayStep& step : steps) {
        checkStep(step);
        for (std::size_t w = 0; w < step.words.size(); ++w) written += (w == 0 ? "" : " ") + step.words[w];
        written += '\n';
    }
    require(sameSteps(vorn::parseReplaySteps(written), steps));
    return 0;
}
