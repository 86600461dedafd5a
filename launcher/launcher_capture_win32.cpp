/*
 * Renders the launcher's client area into a memory bitmap and saves it as the preview file.
 * capturePreview first refuses a window whose explanation text is cut off, then asks the window to
 * print itself into the bitmap and copies the pixels out. printWithChildren does such printing for
 * a window and its controls, moving the drawing origin to each control in turn.
 */
#include "launcher/launcher_capture_win32.hpp"

#include "launcher/launcher_files.hpp"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {

namespace {

// The device contexts and the bitmap of one capture, released whatever happens.
struct CaptureResources {
    HWND window = nullptr;
    HDC windowDc = nullptr;
    HDC memoryDc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ previous = nullptr;

    // The order matters: a bitmap cannot be deleted while it is selected into a device context, so
    // the earlier object goes back first. Handles that were not obtained are still null and are
    // skipped.
    ~CaptureResources() {
        if (previous) SelectObject(memoryDc, previous);
        if (bitmap) DeleteObject(bitmap);
        if (memoryDc) DeleteDC(memoryDc);
        if (windowDc) ReleaseDC(window, windowDc);
    }
};

// The explanation must show all of its lines at the current font; a clipped one would hide
// the sizes the player is choosing between.
void checkExplanationFits(const LauncherWindow& launcher) {
    wchar_t text[1024] = {};
    GetWindowTextW(launcher.explanation, text, 1024);
    RECT client{};
    GetClientRect(launcher.explanation, &client);
    HDC dc = GetDC(launcher.explanation);
    // A context from GetDC starts with the system font, so the label's own font has to be selected
    // for the measured height to be right.
    HGDIOBJ previous = SelectObject(dc, launcher.normalFont);
    RECT measured{0, 0, client.right, 0};
    // DT_CALCRECT draws nothing: it wraps the text at the given width and moves the bottom edge to
    // the height needed. DT_NOPREFIX counts "&" as an ordinary character.
    DrawTextW(dc, text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, previous);
    ReleaseDC(launcher.explanation, dc);
    if (measured.bottom > client.bottom) throw std::runtime_error("launcher scaling preview text is clipped");
}

} // namespace

void printWithChildren(const LauncherWindow& launcher, HWND window, HDC dc, LPARAM flags) {
    // The children flag is removed here because the loop below draws the controls itself.
    DefWindowProcW(window, WM_PRINT, reinterpret_cast<WPARAM>(dc), flags & ~static_cast<LPARAM>(PRF_CHILDREN));
    if (!(flags & PRF_CHILDREN)) return;
    for (const ControlLayout& entry : launcher.layout) {
        if (!IsWindowVisible(entry.handle)) continue;
        RECT place{};
        GetWindowRect(entry.handle, &place);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
        POINT origin{};
        // A control draws from its own (0, 0), so the origin is moved to its corner: for a control
        // at (40, 240), its first pixel lands there. The clip rectangle is therefore given in the
        // control's coordinates.
        SetViewportOrgEx(dc, place.left, place.top, &origin);
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, 0, 0, place.right - place.left, place.bottom - place.top);
        SendMessageW(entry.handle, WM_PRINT, reinterpret_cast<WPARAM>(dc),
                     PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        // The state was saved after the origin moved, so this drops the clipping and whatever the
        // control changed but not the move, which the next line undoes.
        RestoreDC(dc, saved);
        SetViewportOrgEx(dc, origin.x, origin.y, nullptr);
    }
}

void LauncherWindow::capturePreview() {
    checkExplanationFits(*this);

    RECT client{};
    GetClientRect(window, &client);
    const LONG width = client.right - client.left;
    const LONG height = client.bottom - client.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    CaptureResources capture;
    capture.window = window;
    capture.windowDc = GetDC(window);
    void* bits = nullptr;
    // An empty client area or a missing context skips the creation and ends at the single throw
    // below.
    if (capture.windowDc && width > 0 && height > 0) {
        capture.bitmap = CreateDIBSection(capture.windowDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        capture.memoryDc = CreateCompatibleDC(capture.windowDc);
    }
    if (!capture.bitmap || !capture.memoryDc || !bits) throw std::runtime_error("cannot capture launcher preview");
    capture.previous = SelectObject(capture.memoryDc, capture.bitmap);
    SendMessageW(window, WM_PRINT, reinterpret_cast<WPARAM>(capture.memoryDc),
                 PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    // GDI may hold drawing calls back in a batch; they must be finished before the bitmap's memory
    // is read directly.
    GdiFlush();

    // Rows of 32-bit pixels need no padding, so the whole picture is one block of width x height x
    // 4 bytes.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::memcpy(pixels.data(), bits, pixels.size());
    writeLauncherFile(settingsPath.parent_path(), launcherPreviewName,
                      previewBitmapFile(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height), pixels));
}

} // namespace vorn
