// The live explanation of the chosen scaling and the labels that follow the other controls.

#include "launcher/control_state.hpp"
#include "launcher/launcher_choices.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Checks the texts and enable flags that deriveControls works out from the launcher's controls and
// a monitor size. Each such test takes a ControlState from windowed(), changes the fields it is
// about, and compares the derived values with whole strings, line breaks included. gameplaySize
// and scalingExplanation are also called directly, for sizes that the controls would hardly give.
// These two constants hold the lines that follow the size line, so a table row spells out only its
// own first line.
const std::u16string integerLines = u"\r\nExact pixels; unused space stays black.\r\n"
                                    u"4K integer: 5\u00d7 with 120px top/bottom borders.";
const std::u16string fitLines = u"\r\nOriginal proportions, using the full available area.\r\n"
                                u"4K full height: 2880 \u00d7 2160, side borders only.";

// Starts from the default settings, which leave the launcher in a window; a test for borderless
// fullscreen must set windowMode afterwards.
ControlState windowed(int resolution, int scaling, bool restoration = false) {
    ControlState controls = controlsForSettings(LauncherSettings{});
    controls.resolution = resolution;
    controls.scaling = scaling;
    controls.restoration = restoration;
    return controls;
}

TEST(ScalingExplanation, WindowedSizes) {
    // Smaller than the sizes expected below, so a windowed text that took its size from the
    // monitor would fail.
    const MonitorSize anyMonitor{800, 600};
    struct Case {
        int resolution, scaling;
        bool restoration;
        std::u16string text;
    };
    // The picture is 512 × 384. A target 1080 high holds it 1080 / 384 = 2.8 times, cut to 2,
    // giving 1024 × 768, while fitting gives 1080 * 4 / 3 = 1440 wide. At 2160 high the factor is
    // 5, and the 240 rows left over are the two 120px borders. Restoration changes the second line
    // for integer scaling only.
    const Case cases[] = {
        {5, integerScalingItem, false, u"Gameplay: 1024 \u00d7 768  (2\u00d7 integer)" + integerLines},
        {5, fitScalingItem, false, u"Gameplay: 1440 \u00d7 1080  (aspect fit)" + fitLines},
        {7, fitScalingItem, true, u"Gameplay: 2880 \u00d7 2160  (aspect fit)" + fitLines},
        {7, integerScalingItem, false, u"Gameplay: 2560 \u00d7 1920  (5\u00d7 integer)" + integerLines},
        {0, integerScalingItem, false, u"Gameplay: 512 \u00d7 384  (1\u00d7 integer)" + integerLines},
        {1, integerScalingItem, true,
         u"Gameplay: 1024 \u00d7 768  (2\u00d7 integer)\r\nWhole-number layout with cached character restoration."
         u"\r\n4K integer: 5\u00d7 with 120px top/bottom borders."},
        {2, fitScalingItem, false, u"Gameplay: 1536 \u00d7 1152  (aspect fit)" + fitLines},
    };
    for (const Case& c : cases) {
        const DerivedControls derived = deriveControls(windowed(c.resolution, c.scaling, c.restoration), anyMonitor);
        ASSERT_TRUE(derived.explanation);
        EXPECT_EQ(*derived.explanation, c.text) << "resolution " << c.resolution << " scaling " << c.scaling;
        EXPECT_TRUE(derived.resolutionEnabled);
    }
}

TEST(ScalingExplanation, BorderlessFullscreenUsesTheMonitorWhateverTheList) {
    for (int resolution : {0, 3, 7}) {
        ControlState controls = windowed(resolution, integerScalingItem);
        controls.windowMode = borderlessFullscreenItem;
        // The smaller factor wins: 2560 / 512 is 5, but 1440 / 384 is 3.75, cut to 3, so the
        // picture is 1536 × 1152.
        const DerivedControls derived = deriveControls(controls, MonitorSize{2560, 1440});
        ASSERT_TRUE(derived.explanation);
        EXPECT_EQ(*derived.explanation, u"Gameplay: 1536 \u00d7 1152  (3\u00d7 integer)" + integerLines);
        EXPECT_FALSE(derived.resolutionEnabled);
    }
    ControlState fit = windowed(1, fitScalingItem);
    fit.windowMode = borderlessFullscreenItem;
    // A portrait monitor fits by width.
    EXPECT_EQ(*deriveControls(fit, MonitorSize{1080, 1920}).explanation,
              u"Gameplay: 1080 \u00d7 810  (aspect fit)" + fitLines);
}

TEST(ScalingExplanation, TargetsTooSmallOrUnknown) {
    // Integer scaling below the picture's own size falls back to fitting; an unknown monitor
    // gives an empty size rather than a division by zero.
    EXPECT_EQ(gameplaySize(500, 400, true), (GameplaySize{500, 375, 0}));
    // The last member is the integer factor; 0 means that none applies.
    EXPECT_EQ(gameplaySize(0, 1080, true), (GameplaySize{0, 0, 0}));
    EXPECT_EQ(gameplaySize(1920, -5, false), (GameplaySize{0, 0, 0}));
    // 2147483647 * 3 passes the 32-bit range before the division by 4, so the product needs a
    // wider type.
    EXPECT_EQ(gameplaySize(2147483647, 2147483647, false), (GameplaySize{2147483647, 1610612735, 0}));
    // The first line follows the factor reached, here none, while the lines below it follow the
    // selected item.
    EXPECT_EQ(scalingExplanation(0, 0, integerScalingItem, false),
              u"Gameplay: 0 \u00d7 0  (aspect fit)" + integerLines);
}

TEST(ScalingExplanation, EnableStatesAndVolumeLabel) {
    ControlState controls = windowed(1, fitScalingItem);
    controls.volume = 37;
    DerivedControls derived = deriveControls(controls, {});
    EXPECT_EQ(derived.volumeText, u"37%");
    EXPECT_FALSE(derived.presetEnabled);
    EXPECT_FALSE(derived.temporalEnabled);
    controls.restoration = true;
    controls.volume = 0;
    // The result is a snapshot: a changed control shows only after another call.
    derived = deriveControls(controls, {});
    EXPECT_TRUE(derived.presetEnabled);
    EXPECT_TRUE(derived.temporalEnabled);
    EXPECT_EQ(derived.volumeText, u"0%");
}

TEST(ScalingExplanation, NoValidResolutionLeavesTheLabelsAlone) {
    for (int resolution : {noSelection, 8}) {
        ControlState controls = windowed(resolution, integerScalingItem, true);
        controls.windowMode = borderlessFullscreenItem;
        const DerivedControls derived = deriveControls(controls, MonitorSize{1920, 1080});
        // Both texts are optional, and an empty one tells the caller to keep the label it has. The
        // enable flags are still worked out.
        EXPECT_FALSE(derived.explanation);
        EXPECT_FALSE(derived.volumeText);
        EXPECT_FALSE(derived.resolutionEnabled);
        EXPECT_TRUE(derived.presetEnabled);
    }
}

} // namespace
} // namespace vorn
