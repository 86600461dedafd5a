// The settings record shown in the launcher's controls and read back from them.

#include "launcher/control_state.hpp"
#include "launcher/launcher_choices.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Fields other than the size keep the defaults of LauncherSettings, so a test using this depends
// on the size alone.
LauncherSettings sized(std::int32_t width, std::int32_t height) {
    LauncherSettings settings;
    settings.width = width;
    settings.height = height;
    return settings;
}

TEST(LauncherControls, ResolutionItemsAndTheirTexts) {
    EXPECT_EQ(resolutionItemText(launcherResolutions[5]), u"1920 \u00d7 1080");
    EXPECT_EQ(resolutionItemText(launcherResolutions[7]), u"3840 \u00d7 2160  (4K)");
    EXPECT_EQ(resolutionItemText(launcherResolutions[0]), u"512 \u00d7 384");
    struct Case {
        std::int32_t width, height;
        int item;
    };
    // The sizes 1000x768 and 1920x1200 both give item 1, although the second is much nearer to
    // 1920x1080 at item 5. An unlisted size therefore does not go to the closest entry.
    for (const Case& c : {Case{512, 384, 0}, Case{1920, 1080, 5}, Case{3840, 2160, 7}, Case{2560, 1440, 6},
                          Case{1000, 768, 1}, Case{1920, 1200, 1}, Case{2560, 1920, 4}})
        EXPECT_EQ(controlsForSettings(sized(c.width, c.height)).resolution, c.item) << c.width << "x" << c.height;
}

// Showing a record and reading it back is not neutral for an unlisted size: 1000x700 is shown as
// 1024x768, and that shown size replaces the one in the record even when the user changed nothing.
TEST(LauncherControls, AnUnlistedSizeIsSavedAsTheSizeShown) {
    LauncherSettings settings = sized(1000, 700);
    readControlsInto(controlsForSettings(settings), settings);
    EXPECT_EQ(settings.width, 1024);
    EXPECT_EQ(settings.height, 768);
}

// A preset is recognised when deblock, chroma and detail all match it: 25/30/8 is item 0, 40/45/15
// is item 1 and 65/65/25 is item 2. One differing strength is enough for item 3, custom, as with
// 40/45/16.
TEST(LauncherControls, PresetFollowsAllThreeStrengths) {
    struct Case {
        std::int32_t deblock, chroma, detail;
        int item;
    };
    for (const Case& c : {Case{25, 30, 8, 0}, Case{40, 45, 15, 1}, Case{65, 65, 25, 2}, Case{40, 45, 16, 3},
                          Case{25, 45, 15, 3}, Case{65, 65, 8, 3}}) {
        LauncherSettings settings;
        settings.deblock = c.deblock;
        settings.chroma = c.chroma;
        settings.detail = c.detail;
        const ControlState controls = controlsForSettings(settings);
        EXPECT_EQ(controls.preset, c.item) << c.deblock << "," << c.chroma << "," << c.detail;
        // Custom keeps the file's strengths; a named preset writes its own (the same ones).
        readControlsInto(controls, settings);
        EXPECT_EQ(settings.deblock, c.deblock);
        EXPECT_EQ(settings.chroma, c.chroma);
        EXPECT_EQ(settings.detail, c.detail);
    }
}

// The box is filled from smoothScaling, but reading it back writes both flags. A record with
// smoothing off and restoration on therefore comes back with both off.
TEST(LauncherControls, RestorationBoxFollowsSmoothScalingNotEnabled) {
    LauncherSettings settings;
    settings.smoothScaling = false;
    settings.restorationEnabled = true;
    const ControlState controls = controlsForSettings(settings);
    EXPECT_FALSE(controls.restoration);
    readControlsInto(controls, settings);
    EXPECT_FALSE(settings.smoothScaling);
    EXPECT_FALSE(settings.restorationEnabled);

    // At this point restorationEnabled is still false from the read above, so the true expected
    // below can only come from the ticked box.
    settings.smoothScaling = true;
    readControlsInto(controlsForSettings(settings), settings);
    EXPECT_TRUE(settings.smoothScaling);
    EXPECT_TRUE(settings.restorationEnabled);
}

TEST(LauncherControls, EveryFieldShownAndReadBack) {
    LauncherSettings settings;
    settings.width = 2560;
    settings.height = 1440;
    settings.fullscreen = true;
    settings.integerScaling = true;
    settings.smoothScaling = true;
    settings.restorationEnabled = true;
    settings.deblock = 65;
    settings.chroma = 65;
    settings.detail = 25;
    settings.multiscale = false;
    settings.temporal = true;
    settings.temporalStrength = 12;
    settings.cacheMiB = 300;
    settings.volume = 63;
    settings.captions = true;
    settings.skipIntro = true;
    settings.root = u"C:\\Games\\Vorn \u00e9";
    const ControlState controls = controlsForSettings(settings);
    // Size 2560x1440 is list item 6, and the strengths 65/65/25 are preset 2.
    EXPECT_EQ(controls, (ControlState{borderlessFullscreenItem, 6, integerScalingItem, true, 2, true, 63, true, true,
                                      u"C:\\Games\\Vorn \u00e9"}));
    // These four fields must be set by hand before the comparison, because readControlsInto does
    // not write them: three have no control, and the folder is shown but not read back. The
    // remaining fields have to arrive through the controls for the records to be equal.
    LauncherSettings back;
    back.multiscale = false;
    back.temporalStrength = 12;
    back.cacheMiB = 300;
    back.root = settings.root;
    readControlsInto(controls, back);
    EXPECT_EQ(back, settings);
}

TEST(LauncherControls, UserChangesReachTheRecordButNotTheFieldsTheLauncherDoesNotShow) {
    LauncherSettings settings;
    settings.multiscale = false;
    settings.temporalStrength = 7;
    settings.cacheMiB = 64;
    settings.root = u"kept by Play";
    ControlState controls = controlsForSettings(settings);
    // Each control is set by hand here, so the values checked below come from the controls and not
    // from what the record held when they were filled.
    controls.windowMode = borderlessFullscreenItem;
    controls.resolution = 7;
    controls.scaling = fitScalingItem;
    controls.restoration = false; // preset and temporal still count while disabled
    controls.preset = 0;
    controls.temporal = true;
    controls.volume = 37;
    controls.captions = true;
    controls.skipIntro = true;
    controls.folder = u"not taken here";
    readControlsInto(controls, settings);
    EXPECT_EQ(settings.width, 3840);
    EXPECT_EQ(settings.height, 2160);
    EXPECT_TRUE(settings.fullscreen);
    EXPECT_FALSE(settings.integerScaling);
    EXPECT_FALSE(settings.smoothScaling);
    EXPECT_FALSE(settings.restorationEnabled);
    // Preset 0 gives 25/30/8 even though the restoration box is off, so a choice made earlier
    // survives while restoration is disabled.
    EXPECT_EQ(settings.deblock, 25);
    EXPECT_EQ(settings.chroma, 30);
    EXPECT_EQ(settings.detail, 8);
    EXPECT_TRUE(settings.temporal);
    EXPECT_EQ(settings.volume, 37);
    EXPECT_TRUE(settings.captions);
    EXPECT_TRUE(settings.skipIntro);
    EXPECT_FALSE(settings.multiscale);
    EXPECT_EQ(settings.temporalStrength, 7);
    EXPECT_EQ(settings.cacheMiB, 64);
    // The folder text in the controls is ignored by readControlsInto, so the root keeps its
    // earlier value.
    EXPECT_EQ(settings.root, u"kept by Play");
}

TEST(LauncherControls, NoSelectionLeavesSizeAndStrengthsAlone) {
    LauncherSettings settings = sized(1536, 1152);
    // A detail of 30 belongs to none of the presets tested above, which use 8, 15 and 25, so a
    // preset written by mistake would show.
    settings.detail = 30;
    ControlState controls = controlsForSettings(settings);
    controls.resolution = noSelection;
    controls.preset = noSelection;
    readControlsInto(controls, settings);
    EXPECT_EQ(settings.width, 1536);
    EXPECT_EQ(settings.detail, 30);
}

} // namespace
} // namespace vorn
