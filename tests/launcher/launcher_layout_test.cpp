// The launcher's geometry: the platform's rounding, the controls at several dpis, the window
// on its work area.

#include "launcher/launcher_layout.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vorn {
namespace {

TEST(LauncherLayout, MulDivRoundsHalvesAwayFromZero) {
    struct Case {
        std::int32_t value, numerator, denominator, result;
    };
    // The result -1 stands for a zero denominator and for a quotient beyond 32 bits, as with
    // 2147483647*2. With 96/96 the same value comes back intact, so the product has to be held in
    // more than 32 bits. It also means that -1 alone does not tell a failure from a real result.
    for (const Case& c : {Case{26, 120, 96, 33},   // 32.5
                          Case{14, 120, 96, 18},   // 17.5
                          Case{22, 144, 96, 33},   // exact
                          Case{35, 168, 96, 61},   // 61.25
                          Case{-26, 120, 96, -33}, // -32.5
                          Case{26, -120, 96, -33}, Case{26, 120, -96, -33}, Case{-26, -120, -96, -33},
                          Case{5, 1, 0, -1},       // no denominator
                          Case{2147483647, 2, 1, -1}, Case{2147483647, 96, 96, 2147483647}, Case{0, 7, 3, 0}})
        EXPECT_EQ(mulDiv(c.value, c.numerator, c.denominator), c.result)
            << c.value << "*" << c.numerator << "/" << c.denominator;
}

TEST(LauncherLayout, ControlTableInCreationOrder) {
    ASSERT_EQ(launcherControls.size(), 26u);
    EXPECT_EQ(std::u16string(launcherControls[0].text), u"VORN");
    EXPECT_TRUE(launcherControls[0].bold);
    // The title is the single bold entry, so this loop starts after it.
    for (std::size_t i = 1; i < launcherControls.size(); ++i) EXPECT_FALSE(launcherControls[i].bold) << i;
    EXPECT_EQ(std::u16string(launcherControls[1].text), u"Tessaline  \u00b7  Native edition");
    EXPECT_EQ(std::u16string(launcherControls[21].text), u"Browse\u2026");
    EXPECT_EQ(launcherControls[25].kind, ControlKind::DefaultPushButton);
    EXPECT_EQ(launcherControls[25].id, playId);
    EXPECT_EQ(launcherControls[24].id, closeCommand);
    EXPECT_EQ(launcherControls[control::folder].kind, ControlKind::FolderEdit);
    EXPECT_EQ(std::string(launcherControls[control::folder].className), "EDIT");
    EXPECT_EQ(std::string(launcherControls[control::volume].className), "msctls_trackbar32");
    EXPECT_EQ(launcherControls[control::explanation].rect, (LayoutRect{40, 240, 516, 78}));

    // The remembered controls are where the ids say they are, and no id is used twice.
    const std::pair<std::size_t, int> remembered[] = {
        {control::windowMode, windowModeId}, {control::resolution, resolutionId}, {control::scaling, scalingId},
        {control::restoration, restorationId}, {control::preset, presetId},     {control::temporal, temporalId},
        {control::volume, volumeId},           {control::captions, captionsId}, {control::skipIntro, skipIntroId},
        {control::folder, folderId}};
    // Code that reaches a control by index and code that uses its id must mean the same entry, so
    // inserting a table row without moving these indexes fails here.
    for (const auto& [index, id] : remembered) EXPECT_EQ(launcherControls[index].id, id) << index;
    std::set<int> ids;
    // Zero marks an entry without an id and may repeat; twelve of the 26 entries have it.
    for (const ControlEntry& entry : launcherControls)
        if (entry.id != 0) {
            EXPECT_TRUE(ids.insert(entry.id).second) << entry.id;
        }
    EXPECT_EQ(ids.size(), 14u);

    // Tab stops: every list, check box, slider, edit box and push button; nothing else.
    std::size_t stops = 0;
    for (const ControlEntry& entry : launcherControls) stops += takesTabStop(entry.kind) ? 1 : 0;
    EXPECT_EQ(stops, 14u);
    EXPECT_FALSE(takesTabStop(ControlKind::GroupBox));
    EXPECT_FALSE(takesTabStop(ControlKind::WrappedLabel));
}

// Left, top, width and height are scaled one by one with halves rounded up. At 120 dpi the Play
// button's top of 662 becomes 827.5 and so 828, while its left edge of 444 becomes exactly 555.
TEST(LauncherLayout, ControlsEveryDpi) {
    const LayoutRect play = launcherControls[25].rect;
    EXPECT_EQ(scaleRect(play, 96), play);
    EXPECT_EQ(scaleRect(play, 144), (LayoutRect{666, 993, 198, 54}));
    EXPECT_EQ(scaleRect(play, 120), (LayoutRect{555, 828, 165, 45}));
    EXPECT_EQ(scaleRect(launcherControls[1].rect, 120), (LayoutRect{33, 73, 688, 28})); // 32.5, 72.5, 687.5, 27.5
    EXPECT_EQ(scaleRect(launcherControls[1].rect, 72), (LayoutRect{20, 44, 413, 17})); // 19.5, 43.5, 412.5, 16.5
    for (std::int32_t dpi : {96, 120, 144, 192}) {
        // Every control stays inside the client area the window asks for.
        const LayoutRect client = designClientArea(dpi);
        for (const ControlEntry& entry : launcherControls) {
            const LayoutRect at = scaleRect(entry.rect, dpi);
            if (entry.kind == ControlKind::DropDownList) continue; // the height is the open list's
            // Separate rounding can push an edge out by a pixel. The subtitle at 120 dpi ends at
            // 33 + 688 = 721, though its unscaled right edge of 576 scales to 720, so a control
            // placed flush with the border could overrun the client area.
            EXPECT_LE(at.left + at.width, client.width) << dpi;
            EXPECT_LE(at.top + at.height, client.height) << dpi;
        }
    }
    EXPECT_EQ(designClientArea(96), (LayoutRect{0, 0, 600, 724}));
    EXPECT_EQ(designClientArea(144), (LayoutRect{0, 0, 900, 1086}));
    EXPECT_EQ(designClientArea(120), (LayoutRect{0, 0, 750, 905}));
}

// The result is the smallest of the window's dpi, width*96/600 and height*96/724, so a larger
// client area never enlarges the controls.
TEST(LauncherLayout, LayoutDpiShrinksToTheClientArea) {
    EXPECT_EQ(layoutDpi(96, 600, 724), 96);
    EXPECT_EQ(layoutDpi(144, 900, 1086), 144);
    EXPECT_EQ(layoutDpi(144, 2000, 2000), 144);
    // A window clipped to a 768-high work area at 144 dpi: height decides.
    EXPECT_EQ(layoutDpi(144, 900, 730), 96);   // 730*96/724 = 96.8
    EXPECT_EQ(layoutDpi(144, 700, 1086), 112); // 700*96/600
    // 599*96/600 is 95.84 and is cut to 95; rounding it to 96 would lay out 600 pixels in a width
    // of 599.
    EXPECT_EQ(layoutDpi(96, 599, 724), 95);
}

// The work area is given by its edges, the result by position and size. The size is first cut to
// the work area, then centred: 616 in 1024 leaves 408, half of which is 204, while the height of
// 763 is cut to 738 and starts at the top.
TEST(LauncherLayout, WindowCentredAndClippedToTheWorkArea) {
    EXPECT_EQ(placeOnWorkArea(616, 763, ScreenRect{0, 0, 1024, 738}), (LayoutRect{204, 0, 616, 738}));
    // Half of 1040 - 763 is 138.5, and the odd pixel goes below the window.
    EXPECT_EQ(placeOnWorkArea(616, 763, ScreenRect{0, 0, 1920, 1040}), (LayoutRect{652, 138, 616, 763}));
    // A second monitor left of the first, with a taskbar at its top.
    EXPECT_EQ(placeOnWorkArea(616, 763, ScreenRect{-1280, 40, 0, 1024}), (LayoutRect{-948, 150, 616, 763}));
    // The case above adds the monitor's origin: half of 1280 - 616 is 332, and -1280 + 332 gives
    // -948. Here both sizes are too large, so the window fills the work area exactly.
    EXPECT_EQ(placeOnWorkArea(916, 1125, ScreenRect{0, 0, 800, 600}), (LayoutRect{0, 0, 800, 600}));
    EXPECT_EQ(placeOnWorkArea(617, 764, ScreenRect{0, 0, 1000, 1000}), (LayoutRect{191, 118, 617, 764}));
}

} // namespace
} // namespace vorn
