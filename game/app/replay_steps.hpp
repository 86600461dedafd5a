#pragma once
// The steps a verification run of the game window replays, in the headless runner's words
// (docs/headless-runner.md), so one step file drives both:
//   tick [N]          let N timer ticks of game time pass (default 1)
//   mousedown X Y     press and release the left button at the game point (X, Y)
//   key CODE          press and release the key with that Windows virtual-key code
//   menu NAME         the menu action NAME
//   idle              an idle step at the pointer
//   choose INDEX      choose reply INDEX (0-based) of the open question, as its digit key does
//   interrupt         skip the line being spoken, as Escape does
//   answer NAME s:PATH  answer the save or open picker ("save-path", "load-path") with PATH
//   render FILE.png   capture the window's picture to FILE.png (beside the log)
//   save FILE         save the game to the checkpoint FILE (UTF-8; relative to the current
//   open FILE         folder), or open it, as the game's own buttons do with FILE picked
// Blank lines and lines starting with '#' are skipped. Every step waits until no script runs
// but the idle step, save and open until none runs at all; tick, render, answer, choose and
// interrupt also go in while the scripts wait on the player in a conversation (choose waits
// for the question, skipping an idle animation in front of it). While a movie waits for a
// click, the next step, if it is a mousedown, is that click. A failed save or open fails the
// run with the message the player would see.

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

struct ReplayStep {
    enum Kind { Tick, MouseDown, Key, Menu, Idle, Choose, Interrupt, Answer, Render, Save, Open } kind = Tick;
    std::vector<std::string> words; // the step's words, its name first
    std::int32_t number = 0;        // tick count, key code, reply index
    std::int32_t x = 0, y = 0;      // mousedown
    // open: the opened game must save to exactly the file's bytes (no step file can ask this;
    // the checkpoint run does, to prove that a save and an open lose nothing)
    bool sameStateAsFile = false;
};

// std::runtime_error "replay step not understood: LINE" for a malformed line, and "replay step
// not available in the game window: NAME" for a runner step that only the runner has.
std::vector<ReplayStep> parseReplaySteps(const std::string& text);

} // namespace vorn
