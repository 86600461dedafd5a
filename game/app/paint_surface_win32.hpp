#pragma once
// The 512 × 384 GDI drawing surface painting draws on: a memory device context holding a
// top-down 32-bit section whose pixels stay mapped, so the faded picture goes in with one copy
// and the texts are drawn by GDI on top.
//
// Implements (PaintSurface):
//  [x] the surface made at the first paint, kept until the application ends
//      ("cannot create game drawing surface")
//  [x] fonts: "Arial" bold or "Sable Digital" normal, 12 pixels, ANSI, TrueType only, made per
//      selection and deleted at once when replaced
//  [x] text at a baseline, clipped or not, transparent background, code page 1252
//  [x] rectangle outlines with a 3-pixel pen (solid or inverting), filled rectangles

#include "game/app/window_painting.hpp"

#include <windows.h>

#include <cstdint>
#include <span>

namespace vorn {

class GdiPaintSurface final : public PaintSurface {
public:
    GdiPaintSurface();
    ~GdiPaintSurface() override;
    GdiPaintSurface(const GdiPaintSurface&) = delete;
    GdiPaintSurface& operator=(const GdiPaintSurface&) = delete;

    // Flushes GDI and copies the picture (512 × 384) into the section.
    void load(std::span<const std::uint32_t> picture);
    std::span<const std::uint32_t> pixels() const;

    void selectFont(bool digital) override;
    void drawTextAt(const std::string& text, std::int32_t x, std::int32_t y) override;
    void drawText(const std::string& text, PictureRect clip, std::int32_t baselineY, std::uint32_t colour) override;
    std::int32_t measureText(const std::string& text) override;
    void outlineRect(PictureRect rect, std::uint32_t colour, bool invert) override;
    void fillRect(PictureRect rect, std::uint32_t colour) override;
    // Puts the previous font back and deletes the selected one.
    void releaseFont();

private:
    HDC dc_ = nullptr;
    HBITMAP section_ = nullptr;
    HGDIOBJ previousBitmap_ = nullptr;
    std::uint32_t* bits_ = nullptr;
    HFONT font_ = nullptr;
    HGDIOBJ previousFont_ = nullptr;
};

} // namespace vorn
