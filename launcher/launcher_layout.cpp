/*
 * Holds the launcher's controls as a table in design units and the arithmetic that turns them into
 * pixels. layoutDpi picks the scale, lowered when the client area is too small, and scaleRect
 * applies it to a rectangle. designClientArea and placeOnWorkArea give the size for the client
 * area and the window's place on the screen. Scaling to pixels goes through mulDiv, so it rounds
 * the same way throughout.
 */
#include "launcher/launcher_layout.hpp"

#include <algorithm>

namespace vorn {

// Computes value x numerator / denominator in 64 bits and rounds to nearest, halves away from
// zero, by adding half the divisor before the truncating division: 5 x 3 / 2 is (15 + 1) / 2 = 8,
// and -5 x 3 / 2 gives -8. A zero denominator or a result out of range gives -1, which a caller
// cannot tell from a true -1.
std::int32_t mulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
    if (denominator == 0) return -1;
    std::int64_t a = value;
    std::int64_t d = denominator;
    // The sign moves to the value so that the rounding below can rely on a positive divisor. In 64
    // bits even -2147483648 can be negated.
    if (d < 0) {
        a = -a;
        d = -d;
    }
    const std::int64_t product = a * numerator;
    const std::int64_t result = product >= 0 ? (product + d / 2) / d : (product - d / 2) / d;
    if (result > 2147483647 || result < -2147483647) return -1;
    return static_cast<std::int32_t>(result);
}

// Each rectangle is left, top, width, height. A drop-down list's height includes its opened part,
// which is why the window-mode list runs from 119 to 279 although the next one starts at 159.
// Entries with id 0 are labels and group boxes. Keep the array size equal to the number of
// entries: with too few, the rest would silently be empty controls.
const std::array<ControlEntry, 26> launcherControls{{
    {ControlKind::Label, "STATIC", u"VORN", 0, {24, 18, 550, 36}, true},
    {ControlKind::Label, "STATIC", u"Tessaline  \u00b7  Native edition", 0, {26, 58, 550, 22}, false},
    {ControlKind::GroupBox, "BUTTON", u"Display", 0, {24, 94, 552, 280}, false},
    {ControlKind::Label, "STATIC", u"Window mode", 0, {40, 123, 155, 22}, false},
    {ControlKind::DropDownList, "COMBOBOX", u"", windowModeId, {218, 119, 340, 160}, false},
    {ControlKind::Label, "STATIC", u"Windowed resolution", 0, {40, 163, 175, 22}, false},
    {ControlKind::DropDownList, "COMBOBOX", u"", resolutionId, {218, 159, 340, 260}, false},
    {ControlKind::Label, "STATIC", u"Scaling", 0, {40, 203, 155, 22}, false},
    {ControlKind::DropDownList, "COMBOBOX", u"", scalingId, {218, 199, 340, 150}, false},
    {ControlKind::WrappedLabel, "STATIC", u"", 0, {40, 240, 516, 78}, false},
    {ControlKind::CheckBox, "BUTTON", u"Clean original character frames", restorationId, {40, 322, 320, 22}, false},
    {ControlKind::DropDownList, "COMBOBOX", u"", presetId, {370, 319, 188, 130}, false},
    {ControlKind::CheckBox, "BUTTON", u"Temporal colour cleanup (experimental)", temporalId, {40, 348, 510, 22}, false},
    // A button's text marks its keyboard mnemonic with "&"; doubled, it shows as itself.
    {ControlKind::GroupBox, "BUTTON", u"Audio && dialogue", 0, {24, 384, 552, 156}, false},
    {ControlKind::Label, "STATIC", u"Master volume", 0, {40, 416, 140, 22}, false},
    {ControlKind::Slider, "msctls_trackbar32", u"", volumeId, {180, 408, 300, 35}, false},
    {ControlKind::ValueLabel, "STATIC", u"", 0, {492, 415, 65, 22}, false},
    {ControlKind::CheckBox, "BUTTON", u"Always show dialogue captions", captionsId, {40, 456, 510, 26}, false},
    {ControlKind::CheckBox, "BUTTON", u"Skip startup films", skipIntroId, {40, 495, 510, 26}, false},
    {ControlKind::Label, "STATIC", u"Original game folder", 0, {26, 550, 500, 22}, false},
    {ControlKind::FolderEdit, "EDIT", u"", folderId, {26, 576, 434, 28}, false},
    {ControlKind::PushButton, "BUTTON", u"Browse\u2026", browseId, {470, 575, 106, 30}, false},
    {ControlKind::Label, "STATIC", u"Settings are saved when you press Play.", 0, {26, 625, 550, 22}, false},
    {ControlKind::PushButton, "BUTTON", u"Defaults", defaultsId, {26, 662, 112, 36}, false},
    {ControlKind::PushButton, "BUTTON", u"Close", closeCommand, {318, 662, 112, 36}, false},
    {ControlKind::DefaultPushButton, "BUTTON", u"Play", playId, {444, 662, 132, 36}, false},
}};

bool takesTabStop(ControlKind kind) {
    switch (kind) {
    case ControlKind::Label:
    case ControlKind::ValueLabel:
    case ControlKind::WrappedLabel:
    case ControlKind::GroupBox:
        return false;
    // A kind added later takes a tab stop unless it is listed above.
    default:
        return true;
    }
}

// Position and size are rounded separately, so a scaled right or bottom edge may differ by a pixel
// from the edge scaled on its own.
LayoutRect scaleRect(const LayoutRect& rect, std::int32_t dpi) {
    return {mulDiv(rect.left, dpi, designDpi), mulDiv(rect.top, dpi, designDpi), mulDiv(rect.width, dpi, designDpi),
            mulDiv(rect.height, dpi, designDpi)};
}

LayoutRect designClientArea(std::int32_t systemDpi) {
    return {0, 0, mulDiv(designClientWidth, systemDpi, designDpi), mulDiv(designClientHeight, systemDpi, designDpi)};
}

// The largest scale at which the design fits both ways, but not above the window's own. A client
// area of half the design height gives at most half of designDpi. The divisions round down for
// positive sizes, so the scaled design does not outgrow the client area.
std::int32_t layoutDpi(std::int32_t windowDpi, std::int32_t clientWidth, std::int32_t clientHeight) {
    const std::int32_t fitsHeight = clientHeight * designDpi / designClientHeight;
    const std::int32_t fitsWidth = clientWidth * designDpi / designClientWidth;
    const std::int32_t fits = std::min(fitsHeight, fitsWidth);
    return fits < windowDpi ? fits : windowDpi;
}

// Cuts the window to the work area, then centres it. On a work area of 1920 x 1040 at (0, 0), a
// 600 x 1100 window becomes 600 x 1040 at (660, 0). The area's left and top are added because it
// need not begin at the origin, as with a taskbar on the left.
LayoutRect placeOnWorkArea(std::int32_t windowWidth, std::int32_t windowHeight, const ScreenRect& workArea) {
    const std::int32_t workWidth = workArea.right - workArea.left;
    const std::int32_t workHeight = workArea.bottom - workArea.top;
    const std::int32_t width = std::min(workWidth, windowWidth);
    const std::int32_t height = std::min(workHeight, windowHeight);
    return {workArea.left + (workWidth - width) / 2, workArea.top + (workHeight - height) / 2, width, height};
}

} // namespace vorn
