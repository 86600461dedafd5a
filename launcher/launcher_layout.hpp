#pragma once
// The launcher window's geometry in 96-dpi units and its scaling to a real dpi: the 26
// controls in creation (and tab) order, the client size, the window's place on the work area
// and the dpi the layout uses so that it always fits the client area.

#include <array>
#include <cstdint>

namespace vorn {

// The platform's MulDiv rule: value x numerator / denominator rounded to the nearest integer,
// halves away from zero; -1 for a zero denominator or a result beyond 32 bits.
std::int32_t mulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator);

inline constexpr std::int32_t designDpi = 96;
inline constexpr std::int32_t designClientWidth = 600;
inline constexpr std::int32_t designClientHeight = 724;
inline constexpr std::int32_t normalFontHeight = 14; // character height at 96 dpi
inline constexpr std::int32_t boldFontHeight = 28;

struct LayoutRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;

    bool operator==(const LayoutRect&) const = default;
};

// What kind of child window a control is; the Windows layer turns it into class styles.
enum class ControlKind {
    Label,             // left-aligned static text
    ValueLabel,        // right-aligned static text
    WrappedLabel,      // left-aligned, word-wrapped static text
    GroupBox,
    DropDownList,
    CheckBox,          // automatic check box
    Slider,            // horizontal trackbar without tick marks
    FolderEdit,        // single line, scrolls horizontally, sunken edge
    PushButton,
    DefaultPushButton,
};

struct ControlEntry {
    ControlKind kind;
    const char* className;
    const char16_t* text;
    int id;
    LayoutRect rect; // in 96-dpi units
    bool bold;
};

// Command identifiers; 1 and 2 are the platform's OK and cancel commands.
inline constexpr int okCommand = 1;
inline constexpr int closeCommand = 2;
inline constexpr int windowModeId = 100;
inline constexpr int resolutionId = 101;
inline constexpr int scalingId = 102;
inline constexpr int volumeId = 103;
inline constexpr int captionsId = 104;
inline constexpr int skipIntroId = 105;
inline constexpr int folderId = 106;
inline constexpr int browseId = 107;
inline constexpr int defaultsId = 108;
inline constexpr int playId = 109;
inline constexpr int restorationId = 110;
inline constexpr int presetId = 111;
inline constexpr int temporalId = 112;

// Positions in `launcherControls` of the controls the launcher reads or changes later.
namespace control {
inline constexpr std::size_t windowMode = 4;
inline constexpr std::size_t resolution = 6;
inline constexpr std::size_t scaling = 8;
inline constexpr std::size_t explanation = 9;
inline constexpr std::size_t restoration = 10;
inline constexpr std::size_t preset = 11;
inline constexpr std::size_t temporal = 12;
inline constexpr std::size_t volume = 15;
inline constexpr std::size_t volumeValue = 16;
inline constexpr std::size_t captions = 17;
inline constexpr std::size_t skipIntro = 18;
inline constexpr std::size_t folder = 20;
} // namespace control

extern const std::array<ControlEntry, 26> launcherControls;

// Whether the control takes part in Tab navigation: every list, check box, slider, edit box
// and push button; no label or group box.
bool takesTabStop(ControlKind kind);

// A 96-dpi rectangle at `dpi`.
LayoutRect scaleRect(const LayoutRect& rect, std::int32_t dpi);

// The client size the window asks for at the system dpi.
LayoutRect designClientArea(std::int32_t systemDpi);

// The dpi the controls are laid out at: the window's, or less when the client area is too
// small for 600 x 724 at it (a window clipped to a small work area), so everything shrinks
// by the same factor on both axes.
std::int32_t layoutDpi(std::int32_t windowDpi, std::int32_t clientWidth, std::int32_t clientHeight);

struct ScreenRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// The window of `windowWidth` x `windowHeight` (the grown client area) clipped to the work
// area and centred on it.
LayoutRect placeOnWorkArea(std::int32_t windowWidth, std::int32_t windowHeight, const ScreenRect& workArea);

} // namespace vorn
