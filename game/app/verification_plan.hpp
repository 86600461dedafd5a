#pragma once
// What a verification run of the game window does, from its command line: how the game starts
// (the boot, or the checkpoint at index 4 opened in its place), the steps it replays, and why
// it cannot check this game folder when it is one of the runs made for the original game's
// own scenes.
//
//   "--replay-smoke", "--full-startup-smoke"   boot, then the step file at index 4
//   "--smoke"                                    boot, no steps
//   "--checkpoint-smoke"                         open the checkpoint, play three seconds, save
//                                                it beside the log, open that, and require the
//                                                opened game to save to the same bytes
//   the other runs that take a checkpoint        open it, then the refusal below
//   the runs of the original game's scenes       the refusal, before anything starts

#include "game/app/command_line.hpp"
#include "game/app/replay_steps.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

struct VerificationPlan {
    std::optional<std::filesystem::path> checkpoint; // opened in place of the boot
    std::vector<ReplayStep> steps;
    // The run's checks need the original game's scenes: it fails with this once the game has
    // started (right away when there is no checkpoint to open first).
    std::optional<std::string> refusal;
};

// Reads the step file of the replay runs: "cannot read replay steps", or the steps' own
// messages. The normal game gets an empty plan.
VerificationPlan planVerification(const CommandLine& commandLine);

// The checkpoint "--checkpoint-smoke" saves: the log's path with the extension ".vornsave".
std::filesystem::path checkpointPathFor(const std::filesystem::path& logPath);

} // namespace vorn
