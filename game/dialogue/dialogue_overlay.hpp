#pragma once
// The conversation's crisp overlays, drawn over the puppet picture while the window paints:
// the reply rows, the highlighted reply, the keyboard selection and the caption box. They
// go through OverlayCanvas, which the window painting implements with GDI on its 512 × 384
// drawing surface; tests use a fake that records the calls.
//
// Geometry, in picture pixels: reply row i covers rows 264 + 24i to 287 + 24i, its text on
// the baseline 280 + 24i; a row's frame runs from (1, 265 + 24i) to (511, 287 + 24i). The
// caption box fills rows 224 to 263 in white, its black text on the baselines 240 and 256.

#include <cstdint>
#include <optional>
#include <string>

namespace vorn {

// Left and top inclusive, right and bottom exclusive.
struct PictureRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const PictureRect&, const PictureRect&) = default;
};

// The surface the window painting hands the display: the 512 × 384 picture being painted,
// with the overlay font selected.
class OverlayCanvas {
public:
    virtual ~OverlayCanvas() = default;
    // Text at x 8 on `baselineY`, clipped to the rectangle, colour 0xRRGGBB, transparent background.
    virtual void drawText(const std::string& text, PictureRect clip, std::int32_t baselineY, std::uint32_t colour) = 0;
    virtual std::int32_t measureText(const std::string& text) = 0; // width in picture pixels
    // Outline of a rectangle with a solid 3-pixel pen (no fill); `invert` draws it in
    // inverting raster mode in white.
    virtual void outlineRect(PictureRect rect, std::uint32_t colour, bool invert) = 0;
    virtual void fillRect(PictureRect rect, std::uint32_t colour) = 0;
};

inline constexpr std::int32_t replyRowTop = 264;
inline constexpr std::int32_t replyRowHeight = 24;
inline constexpr std::int32_t captionBoxTop = 224;
inline constexpr std::int32_t captionBaseline = 240;
inline constexpr std::int32_t captionSecondBaseline = 256;
// A caption at most this wide stays on one line.
inline constexpr std::int32_t captionLineWidth = 495;

// The text rectangle of reply row `row` (x 8 to 512).
PictureRect replyRowClip(std::int32_t row);
// The baseline of reply row `row`'s text.
std::int32_t replyRowBaseline(std::int32_t row);
// The frame drawn around reply row `row` when it is highlighted or selected.
PictureRect replyRowFrame(std::int32_t row);

// A caption broken for the box: the first line and, when the text was split at a space, the
// rest after that space.
struct CaptionLines {
    std::string first;
    std::optional<std::string> second;
};
// Text wider than `captionLineWidth` is split at the last space whose part before it is
// narrower than 496 pixels. Text that has no such space stays whole on the first line and
// is drawn clipped to the box: the player sees as much as fits rather than nothing.
CaptionLines layoutCaption(const std::string& text, OverlayCanvas& canvas);

// Paints the caption box with the text and returns the lines drawn.
CaptionLines paintCaptionBox(OverlayCanvas& canvas, const std::string& text);

} // namespace vorn
