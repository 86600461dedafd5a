/*
 * Turns the program's arguments into a CommandLine and then into settings. parseCommandLine takes
 * the folder and log path by position, looks up index 3 in a fixed table of verification switches,
 * and scans again from index 3 for settings files. The table supplies the least argument count,
 * the error text and the reach of a switch, so a new mode starts as a new row there. settingsFor
 * runs afterwards on the parsed result and reads the collected files in order.
 */
#include "game/app/command_line.hpp"

#include "shared/environment.hpp"

#include <stdexcept>

namespace vorn {

namespace {

// One row for each switch. requiredArguments is compared with the size of the whole argument list,
// so 5 means program, folder, log path, switch and one argument of the mode. Rows with 4 carry an
// empty message because finding a switch at index 3 already implies four arguments.
struct VerificationSwitch {
    const char16_t* name;
    std::size_t requiredArguments; // counting the program and indices 1 to 3
    const char* shortfall;         // message when arguments are missing
    VerificationReach reach;
};

// Several switches share another switch's message; those texts are what the verification
// scripts match, so they stay as they are.
const VerificationSwitch verificationSwitches[] = {
    {u"--smoke", 4, "", VerificationReach::anyGame},
    {u"--full-startup-smoke", 4, "", VerificationReach::anyGame},
    {u"--mouse-choice-smoke", 4, "", VerificationReach::originalScenes},
    {u"--replay-smoke", 4, "", VerificationReach::anyGame},
    {u"--map-smoke", 4, "", VerificationReach::originalScenes},
    {u"--help-smoke", 4, "", VerificationReach::originalScenes},
    {u"--dialogue-display-smoke", 4, "", VerificationReach::originalScenes},
    {u"--controls-smoke", 4, "", VerificationReach::originalScenes},
    {u"--guide-smoke", 4, "", VerificationReach::originalScenes},
    {u"--guide-handoff-smoke", 4, "", VerificationReach::originalScenes},
    {u"--mouse-idle-smoke", 4, "", VerificationReach::originalScenes},
    {u"--item-drag-smoke", 5, "--item-drag-smoke requires a native checkpoint", VerificationReach::checkpoint},
    {u"--dog-gift-smoke", 5, "--item-drag-smoke requires a native checkpoint", VerificationReach::checkpoint},
    {u"--checkpoint-smoke", 5, "--item-drag-smoke requires a native checkpoint", VerificationReach::checkpoint},
    {u"--blackjack-smoke", 5, "--item-drag-smoke requires a native checkpoint", VerificationReach::checkpoint},
    {u"--checkers-smoke", 5, "--item-drag-smoke requires a native checkpoint", VerificationReach::checkpoint},
    {u"--ending-smoke", 5, "--item-drag-smoke requires a native checkpoint", VerificationReach::checkpoint},
    {u"--duel-smoke", 5, "--item-drag-smoke requires a native checkpoint", VerificationReach::checkpoint},
    {u"--checkpoint-key-smoke", 6, "--checkpoint-key-smoke requires checkpoint and expected set", VerificationReach::checkpoint},
    {u"--checkpoint-prop-smoke", 7,
     "--checkpoint-prop-smoke requires checkpoint, prop and expected pose", VerificationReach::checkpoint},
    {u"--death-new-smoke", 5, "--death-restore-smoke requires death and recovery checkpoints", VerificationReach::checkpoint},
    {u"--death-restore-smoke", 6, "--death-restore-smoke requires death and recovery checkpoints", VerificationReach::checkpoint},
    {u"--story-dialogue-smoke", 8,
     "--story-dialogue-smoke requires checkpoint, action, reply CSV and expected state",
     VerificationReach::checkpoint},
    {u"--fistfight-smoke", 6, "--fistfight-smoke requires checkpoint and win|loss", VerificationReach::checkpoint},
    {u"--inventory-pages-smoke", 6, "--inventory-info-smoke requires checkpoint and expected movie", VerificationReach::checkpoint},
    {u"--inventory-info-smoke", 6, "--inventory-info-smoke requires checkpoint and expected movie", VerificationReach::checkpoint},
};

// The match is exact and case-sensitive. The pointer leads into the static table, so it stays
// valid for the whole run; null means that the argument is not a switch.
const VerificationSwitch* findSwitch(const std::u16string& argument) {
    for (const VerificationSwitch& candidate : verificationSwitches)
        if (argument == candidate.name) return &candidate;
    return nullptr;
}

} // namespace

std::optional<CommandLine> parseCommandLine(const CommandArguments& arguments) {
    // A lone program name gives no folder to work with, and this return also protects the read of
    // index 1 below.
    if (arguments.size() < 2) return std::nullopt;
    CommandLine line;
    line.gameFolder = pathFromNative(arguments[1]);
    // Index 2 is taken as the log path whatever it holds, even the text "--settings", because the
    // settings scan starts at index 3.
    line.logPath = arguments.size() > 2 ? pathFromNative(arguments[2])
                                        : std::filesystem::path("game-window.log");

    if (arguments.size() > 3) {
        // Text at index 3 that is not in the table is no error: modeSwitch stays empty,
        // verification stays false and the normal game runs.
        if (const VerificationSwitch* mode = findSwitch(arguments[3])) {
            if (arguments.size() < mode->requiredArguments)
                throw std::runtime_error(mode->shortfall);
            // The count check above must come first: this row requires 6 arguments, which is what
            // makes index 5 exist here.
            if (arguments[3] == u"--fistfight-smoke" && arguments[5] != u"win" &&
                arguments[5] != u"loss")
                throw std::runtime_error(mode->shortfall);
            line.modeSwitch = arguments[3];
            line.verification = true;
            line.verificationReach = mode->reach;
            // Only these modes get a flag of their own; the others are told apart by modeSwitch.
            line.fullStartupSmoke = line.modeSwitch == u"--full-startup-smoke";
            line.mouseChoiceSmoke = line.modeSwitch == u"--mouse-choice-smoke";
            line.replaySmoke = line.modeSwitch == u"--replay-smoke";
            line.mapSmoke = line.modeSwitch == u"--map-smoke";
            line.helpSmoke = line.modeSwitch == u"--help-smoke";
            // Starts after the switch and may be empty. Everything up to the end is copied,
            // including a "--settings" pair that follows the mode's own arguments.
            line.modeArguments.assign(arguments.begin() + 4, arguments.end());
        }
    }

    // Starts at the switch position, so "--settings" may stand there in a normal game.
    for (std::size_t i = 3; i < arguments.size(); ++i) {
        if (arguments[i] != u"--settings") continue;
        if (i + 1 >= arguments.size()) throw std::runtime_error("--settings requires a file");
        // The increment consumes the file name, so the loop does not examine it as an option.
        line.settingsFiles.push_back(pathFromNative(arguments[++i]));
    }
    return line;
}

LauncherSettings settingsFor(const CommandLine& commandLine) {
    LauncherSettings settings;
    // Each file replaces the whole settings value instead of merging into it. With two files,
    // nothing from the first survives the second.
    for (const std::filesystem::path& file : commandLine.settingsFiles) settings = readSettings(file);
    return settings;
}

} // namespace vorn
