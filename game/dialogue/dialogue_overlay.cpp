/*
 * Works out where reply rows and captions sit in the picture, and paints the caption box through
 * the canvas it is given. Text widths come from that canvas, so where a caption breaks depends on
 * its current font.
 */
#include "game/dialogue/dialogue_overlay.hpp"

#include "game/dialogue/puppet_render.hpp"

#include <utility>

namespace vorn {

namespace {

constexpr std::int32_t textLeft = 8;
constexpr std::int32_t replyBaselineOffset = 16;
constexpr std::uint32_t white = 0xFFFFFF;
constexpr std::uint32_t black = 0x000000;

const PictureRect captionBox{0, captionBoxTop, puppetPictureWidth, puppetPortraitHeight};

} // namespace

PictureRect replyRowClip(std::int32_t row) {
    const std::int32_t top = replyRowTop + replyRowHeight * row;
    return {textLeft, top, puppetPictureWidth, top + replyRowHeight};
}

std::int32_t replyRowBaseline(std::int32_t row) { return replyRowTop + replyRowHeight * row + replyBaselineOffset; }

PictureRect replyRowFrame(std::int32_t row) {
    const std::int32_t top = replyRowTop + replyRowHeight * row;
    // One pixel inside the row on each side: row 1 starts at 264 + 24 = 288, so its frame is (1,
    // 289, 511, 311).
    return {1, top + 1, puppetPictureWidth - 1, top + replyRowHeight - 1};
}

CaptionLines layoutCaption(const std::string& text, OverlayCanvas& canvas) {
    if (canvas.measureText(text) <= captionLineWidth) return {text, std::nullopt};
    // From the last space backwards: the first that leaves a narrow enough head is the last
    // such space.
    std::size_t space = text.rfind(' ');
    while (space != std::string::npos) {
        std::string head = text.substr(0, space);
        // The space itself is dropped. Only the head is measured, so a rest that is too wide is
        // clipped by the box.
        if (canvas.measureText(head) <= captionLineWidth) return {std::move(head), text.substr(space + 1)};
        // At position 0, space - 1 would wrap to npos and rfind would search from the end again,
        // so the loop would never finish.
        space = space == 0 ? std::string::npos : text.rfind(' ', space - 1);
    }
    return {text, std::nullopt};
}

CaptionLines paintCaptionBox(OverlayCanvas& canvas, const std::string& text) {
    canvas.fillRect(captionBox, white);
    CaptionLines lines = layoutCaption(text, canvas);
    canvas.drawText(lines.first, captionBox, captionBaseline, black);
    if (lines.second) canvas.drawText(*lines.second, captionBox, captionSecondBaseline, black);
    return lines;
}

} // namespace vorn
