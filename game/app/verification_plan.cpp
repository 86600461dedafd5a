/*
 * Turns the parsed command line into a plan made of data alone: a checkpoint to open, steps to
 * replay and a reason to refuse. The verification reach picks the branch, and the switch name
 * decides within the checkpoint branch. Step files are read and parsed while planning, so a bad
 * one throws before a plan is returned.
 */
#include "game/app/verification_plan.hpp"

#include "shared/environment.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace vorn {

namespace {

std::string switchName(const std::u16string& modeSwitch) {
    std::string name;
    // Narrowing keeps ASCII switches unchanged, so they compare equal to plain literals.
    for (const char16_t unit : modeSwitch) name.push_back(static_cast<char>(unit));
    return name;
}

std::vector<ReplayStep> stepFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    // Inserting an empty file's buffer sets the stream's fail state, so an empty step file is
    // reported like an unreadable one.
    if (!file || !(text << file.rdbuf())) throw std::runtime_error("cannot read replay steps");
    return parseReplaySteps(text.str());
}

std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Three seconds of play, a save beside the log and an open of what was saved.
std::vector<ReplayStep> checkpointRoundTrip(const std::filesystem::path& logPath) {
    const std::string saved = utf8(checkpointPathFor(logPath));
    std::vector<ReplayStep> steps = parseReplaySteps("tick 180\n");
    ReplayStep save;
    save.kind = ReplayStep::Save;
    save.words = {"save", saved};
    // The copy keeps the saved path as the second word, so the open reads exactly the file the
    // save wrote.
    ReplayStep open = save;
    open.kind = ReplayStep::Open;
    open.words[0] = "open";
    open.sameStateAsFile = true;
    steps.push_back(save);
    steps.push_back(open);
    return steps;
}

} // namespace

VerificationPlan planVerification(const CommandLine& commandLine) {
    VerificationPlan plan;
    if (!commandLine.verification) return plan;
    const std::string name = switchName(commandLine.modeSwitch);
    switch (commandLine.verificationReach) {
    case VerificationReach::anyGame:
        // Without an argument the plan has no steps, and the run is just the boot.
        if ((commandLine.replaySmoke || commandLine.fullStartupSmoke) && !commandLine.modeArguments.empty())
            plan.steps = stepFile(pathFromNative(commandLine.modeArguments[0]));
        break;
    case VerificationReach::originalScenes:
        plan.refusal = name + " needs the original game's scenes and cannot check this game folder";
        break;
    case VerificationReach::checkpoint:
        // Set before the name is tested, so a refused run still carries its checkpoint. A missing
        // argument makes at(0) throw std::out_of_range.
        plan.checkpoint = pathFromNative(commandLine.modeArguments.at(0));
        if (name == "--checkpoint-smoke")
            plan.steps = checkpointRoundTrip(commandLine.logPath);
        else
            plan.refusal = name + " needs the original game's scenes and cannot check this game folder";
        break;
    }
    return plan;
}

std::filesystem::path checkpointPathFor(const std::filesystem::path& logPath) {
    std::filesystem::path path = logPath;
    // Only the last extension is replaced: "run.log" gives "run.vornsave", and a name without one
    // gains it.
    path.replace_extension(".vornsave");
    return path;
}

} // namespace vorn
