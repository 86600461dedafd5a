/*
 * Draws text, outlines and filled rectangles with GDI into a bitmap whose memory the program also
 * reads and writes directly. All drawing goes through one device context, so the font chosen by
 * selectFont stays in effect for later drawing and measuring until it is replaced or released.
 * Text colour, background mode and alignment are set again by each text drawing call. load and
 * pixels flush GDI first, because drawing calls may still be queued when the memory is touched.
 */
#include "game/app/paint_surface_win32.hpp"

#include "shared/code_page_1252.hpp"

#include <cstring>
#include <stdexcept>

namespace vorn {

namespace {

constexpr int surfaceWidth = 512;
constexpr int surfaceHeight = 384;
constexpr int overlayTextX = 8;

COLORREF colourRef(std::uint32_t rgb) {
    // COLORREF keeps red in the lowest byte, the reverse of the callers' order: 0xFF8000 becomes
    // 0x0080FF.
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::wstring wideText(const std::string& text) {
    const std::u16string wide = widen1252(text);
    return std::wstring(wide.begin(), wide.end());
}

} // namespace

GdiPaintSurface::GdiPaintSurface() {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = surfaceWidth;
    // Row 0 comes first in memory, so the pixel (x, y) is at index y * 512 + x.
    info.bmiHeader.biHeight = -surfaceHeight; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    if (dc_ != nullptr) section_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (section_ != nullptr) previousBitmap_ = SelectObject(dc_, section_);
    // The destructor does not run for a constructor that throws, so whatever was made has to be
    // deleted here.
    if (dc_ == nullptr || section_ == nullptr || previousBitmap_ == nullptr || previousBitmap_ == HGDI_ERROR) {
        if (section_ != nullptr) DeleteObject(section_);
        if (dc_ != nullptr) DeleteDC(dc_);
        throw std::runtime_error("cannot create game drawing surface");
    }
    bits_ = static_cast<std::uint32_t*>(bits);
}

GdiPaintSurface::~GdiPaintSurface() {
    releaseFont();
    // GDI does not delete a bitmap properly while it is selected, so the context gets its first
    // bitmap back before the section goes.
    SelectObject(dc_, previousBitmap_);
    DeleteObject(section_);
    DeleteDC(dc_);
}

void GdiPaintSurface::load(std::span<const std::uint32_t> picture) {
    GdiFlush();
    const std::size_t count = static_cast<std::size_t>(surfaceWidth) * surfaceHeight;
    // A shorter picture leaves the remaining pixels as they were; a longer one is cut at 196,608
    // pixels.
    std::memcpy(bits_, picture.data(), std::min(count, picture.size()) * sizeof(std::uint32_t));
}

std::span<const std::uint32_t> GdiPaintSurface::pixels() const {
    GdiFlush();
    return {bits_, static_cast<std::size_t>(surfaceWidth) * surfaceHeight};
}

void GdiPaintSurface::selectFont(bool digital) {
    // A negative height asks for a character height of 12 pixels instead of a cell height.
    HFONT font = CreateFontW(-12, 0, 0, 0, digital ? FW_NORMAL : FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                             OUT_TT_ONLY_PRECIS, CLIP_CHARACTER_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH,
                             digital ? L"Sable Digital" : L"Arial");
    if (font == nullptr) return; // text then shows in the context's current font
    HGDIOBJ previous = SelectObject(dc_, font);
    // Only the first selection hands back the context's own font, which releaseFont needs later.
    // Further selections hand back font_, which can be deleted because the new font has already
    // taken its place.
    if (font_ != nullptr) {
        DeleteObject(font_);
    } else {
        previousFont_ = previous;
    }
    font_ = font;
}

void GdiPaintSurface::releaseFont() {
    if (font_ == nullptr) return;
    SelectObject(dc_, previousFont_);
    DeleteObject(font_);
    font_ = nullptr;
    previousFont_ = nullptr;
}

void GdiPaintSurface::drawTextAt(const std::string& text, std::int32_t x, std::int32_t y) {
    const std::wstring wide = wideText(text);
    SetTextColor(dc_, RGB(0, 0, 0));
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    ExtTextOutW(dc_, x, y, 0, nullptr, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
}

void GdiPaintSurface::drawText(const std::string& text, PictureRect clip, std::int32_t baselineY, std::uint32_t colour) {
    const std::wstring wide = wideText(text);
    const RECT rect{clip.left, clip.top, clip.right, clip.bottom};
    SetTextColor(dc_, colourRef(colour));
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    ExtTextOutW(dc_, overlayTextX, baselineY, ETO_CLIPPED, &rect, wide.c_str(), static_cast<UINT>(wide.size()), nullptr);
}

std::int32_t GdiPaintSurface::measureText(const std::string& text) {
    const std::wstring wide = wideText(text);
    SIZE size{};
    if (!GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size)) return 0;
    return size.cx;
}

void GdiPaintSurface::outlineRect(PictureRect rect, std::uint32_t colour, bool invert) {
    // Inverting XORs with white, so drawing the same outline twice restores the picture: 0x102030
    // becomes 0xEFDFCF and then 0x102030 again.
    HPEN pen = CreatePen(PS_SOLID, 3, invert ? RGB(255, 255, 255) : colourRef(colour));
    if (pen == nullptr) return;
    HGDIOBJ previousPen = SelectObject(dc_, pen);
    // The null brush leaves the inside of the rectangle untouched.
    HGDIOBJ previousBrush = SelectObject(dc_, GetStockObject(NULL_BRUSH));
    const int previousMode = SetROP2(dc_, invert ? R2_XORPEN : R2_COPYPEN);
    Rectangle(dc_, rect.left, rect.top, rect.right, rect.bottom);
    SetROP2(dc_, previousMode);
    SelectObject(dc_, previousBrush);
    SelectObject(dc_, previousPen);
    DeleteObject(pen);
}

void GdiPaintSurface::fillRect(PictureRect rect, std::uint32_t colour) {
    HBRUSH brush = CreateSolidBrush(colourRef(colour));
    if (brush == nullptr) return;
    const RECT area{rect.left, rect.top, rect.right, rect.bottom};
    // FillRect leaves out the right and bottom edges: 0 to 10 paints pixels 0 to 9.
    FillRect(dc_, &area, brush);
    DeleteObject(brush);
}

} // namespace vorn
