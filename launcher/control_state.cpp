/*
 * Translates between the launcher's settings and the state of its controls, and works out what
 * follows from that state. controlsForSettings finds list items by searching the resolution and
 * preset tables, and readControlsInto turns the items back into table values. deriveControls
 * decides which controls are enabled and builds the texts, taking the picture size from
 * gameplaySize. Item numbers are checked against their table before they index it.
 */
#include "launcher/control_state.hpp"

#include "launcher/launcher_choices.hpp"
#include "shared/code_page_1252.hpp"
#include "shared/picture_fit.hpp"

#include <algorithm>

namespace vorn {

namespace {

std::u16string decimal(std::int64_t value) { return utf16FromUtf8(std::to_string(value)); }

bool validItem(int item, std::size_t count) { return item >= 0 && static_cast<std::size_t>(item) < count; }

} // namespace

ControlState controlsForSettings(const LauncherSettings& settings) {
    ControlState controls;
    controls.windowMode = settings.fullscreen ? borderlessFullscreenItem : windowedItem;
    // Stays when no entry matches both width and height. The loop does not stop at a match, so
    // with duplicate entries the last one wins.
    controls.resolution = fallbackResolutionItem;
    for (std::size_t i = 0; i < launcherResolutions.size(); ++i)
        if (launcherResolutions[i].width == settings.width && launcherResolutions[i].height == settings.height)
            controls.resolution = static_cast<int>(i);
    controls.scaling = settings.integerScaling ? integerScalingItem : fitScalingItem;
    controls.restoration = settings.smoothScaling;
    controls.temporal = settings.temporal;
    // A preset is chosen only if all three strengths are equal to its own; one that differs leaves
    // the custom item.
    controls.preset = customPresetItem;
    for (std::size_t i = 0; i < restorationPresets.size(); ++i) {
        const RestorationPreset& preset = restorationPresets[i];
        if (preset.deblock == settings.deblock && preset.chroma == settings.chroma && preset.detail == settings.detail)
            controls.preset = static_cast<int>(i);
    }
    controls.volume = settings.volume;
    controls.captions = settings.captions;
    controls.skipIntro = settings.skipIntro;
    controls.folder = settings.root;
    return controls;
}

void readControlsInto(const ControlState& controls, LauncherSettings& settings) {
    // The size is kept also for borderless fullscreen: it is the size the window returns to.
    if (validItem(controls.resolution, launcherResolutions.size())) {
        settings.width = launcherResolutions[static_cast<std::size_t>(controls.resolution)].width;
        settings.height = launcherResolutions[static_cast<std::size_t>(controls.resolution)].height;
    }
    settings.fullscreen = controls.windowMode == borderlessFullscreenItem;
    settings.integerScaling = controls.scaling == integerScalingItem;
    settings.smoothScaling = controls.restoration;
    // An item outside the table leaves the three strengths as they were, so values that match no
    // preset are not overwritten.
    if (validItem(controls.preset, restorationPresets.size())) {
        const RestorationPreset& preset = restorationPresets[static_cast<std::size_t>(controls.preset)];
        settings.deblock = preset.deblock;
        settings.chroma = preset.chroma;
        settings.detail = preset.detail;
    }
    settings.temporal = controls.temporal;
    // The same control also sets smoothScaling above, so both flags are equal after this call;
    // controlsForSettings reads back only smoothScaling.
    settings.restorationEnabled = controls.restoration;
    settings.volume = controls.volume;
    settings.captions = controls.captions;
    settings.skipIntro = controls.skipIntro;
}

GameplaySize gameplaySize(std::int32_t targetWidth, std::int32_t targetHeight, bool integer) {
    // The picture is 512 by 384. On a 3840 by 2160 target the height is the limit: 2160 / 384 =
    // 5.625 gives 2880 by 2160, while the whole factor 5 gives 2560 by 1920 and leaves 240 rows,
    // 120 above and 120 below.
    const PictureFit fit = fitPicture(targetWidth, targetHeight, 512, 384, integer);
    return {fit.width(), fit.height(), fit.factor};
}

std::u16string scalingExplanation(std::int32_t targetWidth, std::int32_t targetHeight, int scaling,
                                  bool restoration) {
    const bool integer = scaling == integerScalingItem;
    const GameplaySize size = gameplaySize(targetWidth, targetHeight, integer);
    std::u16string text = u"Gameplay: " + decimal(size.width) + u" \u00d7 " + decimal(size.height);
    // Follows the factor the fit reports, not the requested mode: a factor of 0 reads as aspect
    // fit even when integer scaling was asked for.
    text += size.factor > 0 ? u"  (" + decimal(size.factor) + u"\u00d7 integer)" : u"  (aspect fit)";
    if (!integer) {
        // The 4K figures here and in the other branch are fixed text, not computed from the
        // target, so they must be edited by hand if the picture size in gameplaySize changes.
        text += u"\r\nOriginal proportions, using the full available area.\r\n"
                u"4K full height: 2880 \u00d7 2160, side borders only.";
    } else {
        text += restoration ? u"\r\nWhole-number layout with cached character restoration."
                            : u"\r\nExact pixels; unused space stays black.";
        text += u"\r\n4K integer: 5\u00d7 with 120px top/bottom borders.";
    }
    return text;
}

DerivedControls deriveControls(const ControlState& controls, MonitorSize monitor) {
    DerivedControls derived;
    derived.resolutionEnabled = controls.windowMode != borderlessFullscreenItem;
    derived.presetEnabled = controls.restoration;
    derived.temporalEnabled = controls.restoration;
    // The enabled flags are already set at this point and hold even without a valid resolution
    // item; the explanation and volume text then keep their initial values.
    if (!validItem(controls.resolution, launcherResolutions.size())) return derived;
    std::int32_t width = launcherResolutions[static_cast<std::size_t>(controls.resolution)].width;
    std::int32_t height = launcherResolutions[static_cast<std::size_t>(controls.resolution)].height;
    // Borderless fullscreen covers the monitor, so the explanation is worked out for the monitor's
    // size while the selected resolution stays untouched in the controls.
    if (controls.windowMode == borderlessFullscreenItem) {
        width = monitor.width;
        height = monitor.height;
    }
    derived.explanation = scalingExplanation(width, height, controls.scaling, controls.restoration);
    derived.volumeText = decimal(controls.volume) + u"%";
    return derived;
}

} // namespace vorn
