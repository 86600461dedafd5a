/*
 * Shows a frame without a GPU: the arguments are checked, both layers are scaled into back_, and
 * that bitmap is copied to the client area. A requested capture is a copy of the same bitmap.
 */
#include "game/present/gdi_presenter_win32.hpp"

#include "game/present/frame_scaling.hpp"

#include <windows.h>

#include <stdexcept>

namespace vorn {

void GdiPresenter::present(NativeWindow window, std::span<const std::uint32_t> image, std::span<const std::uint32_t> overlay,
                           std::int32_t imageWidth, std::int32_t imageHeight, PresentRect destination,
                           std::int32_t backWidth, std::int32_t backHeight, bool capture) {
    checkPresentArguments(image, overlay, imageWidth, imageHeight, backWidth, backHeight);
    scaleLayers(image, overlay, imageWidth, imageHeight, destination, backWidth, backHeight, back_);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = backWidth;
    info.bmiHeader.biHeight = -backHeight; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const HWND target = static_cast<HWND>(window);
    HDC dc = GetDC(target);
    if (!dc) throw std::runtime_error("cannot get window DC");
    // Source and target have the same size, so GDI does no scaling; 32-bit rows need no padding,
    // which lets back_ be passed as it is.
    const int rows = SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(backWidth), static_cast<DWORD>(backHeight), 0, 0, 0,
                                       static_cast<UINT>(backHeight), back_.data(), &info, DIB_RGB_COLORS);
    GdiFlush();
    // The DC is released before the result is tested, so the throw below cannot leak it.
    ReleaseDC(target, dc);
    if (rows == 0) throw std::runtime_error("GDI presentation failed");
    if (capture) {
        // Reached only after a successful copy; a failed present leaves the earlier capture in
        // place.
        capture_ = {backWidth, backHeight, back_};
        captured_ = true;
    }
}

CapturedFrame GdiPresenter::readCapture() {
    if (!captured_) throw std::runtime_error("no GPU frame requested for capture");
    return capture_;
}

void GdiPresenter::reset() {
    back_.clear();
    back_.shrink_to_fit();
    capture_ = {};
    captured_ = false;
}

} // namespace vorn
