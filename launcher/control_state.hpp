#pragma once
// What the launcher's controls hold, apart from the window that draws them: the mapping from
// the settings record to the controls, back from the controls to the record, and what the
// controls derive from each other (enable states, the scaling explanation, the volume label).

#include "shared/launcher_settings.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

inline constexpr int noSelection = -1;

struct ControlState {
    int windowMode = noSelection;  // item of the window-mode list
    int resolution = noSelection;  // item of the resolution list
    int scaling = noSelection;     // item of the scaling list
    bool restoration = false;      // "Clean original character frames"
    int preset = noSelection;      // item of the preset list
    bool temporal = false;
    int volume = 0;                // slider position
    bool captions = false;
    bool skipIntro = false;
    std::u16string folder;         // the folder edit box

    bool operator==(const ControlState&) const = default;
};

// The controls as the settings record shows them. The restoration box follows the smooth
// scaling flag: the GPU path is what cleans the artwork, so "Enabled" is not consulted.
ControlState controlsForSettings(const LauncherSettings& settings);

// Copies the controls into the record; the folder is taken by Play itself, and multiscale,
// temporal strength and cache size are never the launcher's to change.
void readControlsInto(const ControlState& controls, LauncherSettings& settings);

struct MonitorSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// The game picture's size on a target of width x height with the chosen scaling, and the
// whole-number factor (0 when the picture is fitted instead).
struct GameplaySize {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t factor = 0;

    bool operator==(const GameplaySize&) const = default;
};
GameplaySize gameplaySize(std::int32_t targetWidth, std::int32_t targetHeight, bool integer);

// The explanation label's text for a target size and the scaling and restoration choices.
std::u16string scalingExplanation(std::int32_t targetWidth, std::int32_t targetHeight, int scaling,
                                  bool restoration);

// What the controls show that follows from the others.
struct DerivedControls {
    bool resolutionEnabled = true;
    bool presetEnabled = false;
    bool temporalEnabled = false;
    // Nothing when the resolution list has no valid selection: the labels then keep their text.
    std::optional<std::u16string> explanation;
    std::optional<std::u16string> volumeText;
};

// `monitor` is the full rectangle of the monitor nearest the launcher window, used for the
// borderless fullscreen mode.
DerivedControls deriveControls(const ControlState& controls, MonitorSize monitor);

} // namespace vorn
