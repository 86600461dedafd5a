// The Direct3D 11 and GDI presenters in real windows (under Wine on a virtual display in CI):
// a known frame and overlay presented into windows of several sizes and read back, from the
// GPU capture and from a capture of the window itself. Every output pixel must be the source
// texel the nearest-texel rule names (the overlay's where it is opaque), and black outside the
// destination. A failing case writes the captured and the expected picture as PPM files into
// the working folder.

#include "game/present/gdi_presenter_win32.hpp"
#include "game/present/gpu_presenter_win32.hpp"
#include "game/present/frame_scaling.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace vorn {
namespace {

// Sends a synthetic 512 × 384 picture and overlay through the presenters into popup windows and
// compares what comes back with the CPU result of scaleLayers. The order is fixed: create a
// TestWindow, present with the last argument true so that a capture is kept, then read it with
// readCapture, or with captureWindow for what the window itself shows. expectPresented is the
// shared judge, and it allows for rounding at texel edges through nearBoundary. One presenter is
// reused over several windows, so switching windows is exercised too.
constexpr std::int32_t frameWidth = 512;
constexpr std::int32_t frameHeight = 384;

// A popup window with exactly the requested client size, shown and painted once.
class TestWindow {
public:
    // WS_POPUP has no border or caption, so the size passed here is also the client size.
    // WS_EX_TOPMOST keeps ordinary windows from covering it, which matters because captureWindow
    // reads what is on show.
    TestWindow(std::int32_t width, std::int32_t height) {
        // A function-local static runs its initialiser once per process. Registering the same
        // class name again for a later window would fail.
        static const ATOM windowClass = [] {
            WNDCLASSW c{};
            c.lpfnWndProc = DefWindowProcW;
            c.hInstance = GetModuleHandleW(nullptr);
            c.lpszClassName = L"VornPresenterTest";
            c.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
            return RegisterClassW(&c);
        }();
        (void)windowClass;
        handle_ = CreateWindowExW(WS_EX_TOPMOST, L"VornPresenterTest", L"presenter test", WS_POPUP | WS_VISIBLE, 0, 0, width,
                                  height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        if (!handle_) throw std::runtime_error("cannot create test window");
        pump();
    }
    // Pumping after the destruction clears the messages it leaves behind before the next window is
    // created.
    ~TestWindow() {
        DestroyWindow(handle_);
        pump();
    }
    HWND handle() const { return handle_; }
    static void pump() {
        MSG message;
        // Some messages arrive only after a short delay, so the queue is drained five times with a
        // 10 ms pause after each round, about 50 ms in total.
        for (int round = 0; round < 5; ++round) {
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
            Sleep(10);
        }
    }

private:
    HWND handle_ = nullptr;
};

// Every texel its own colour: x in the low 9 bits, y in the next 9.
std::vector<std::uint32_t> knownImage() {
    // As x stays below 512, x | y << 9 equals y * 512 + x, so a colour read from a failure picture
    // is the index of its texel. The largest is 383 * 512 + 511 = 196607, which fits in the 24
    // colour bits and leaves the alpha byte alone.
    std::vector<std::uint32_t> image;
    for (std::int32_t y = 0; y < frameHeight; ++y)
        for (std::int32_t x = 0; x < frameWidth; ++x) image.push_back(0xFF000000u | static_cast<std::uint32_t>(x | y << 9));
    return image;
}

// Opaque text-like strokes, a pixel at the threshold alpha 0x80 and one just below it.
std::vector<std::uint32_t> knownOverlay() {
    // Alpha 0 everywhere lets the image show through until a pixel is set below.
    std::vector<std::uint32_t> overlay(static_cast<std::size_t>(frameWidth) * frameHeight, 0);
    // The strokes are tiles 3 wide and 5 high in a checkerboard. At y = 300, x = 20 gives 6 + 60 =
    // 66, even and opaque, while x = 21 gives 67 and stays transparent, so a shift of one texel
    // shows up.
    for (std::int32_t y = 300; y < 340; ++y)
        for (std::int32_t x = 20; x < 200; ++x)
            if ((x / 3 + y / 5) % 2 == 0) overlay[static_cast<std::size_t>(y * frameWidth + x)] = 0xFFF0E0D0u;
    overlay[100 * frameWidth + 100] = 0x80C0FFEEu;
    // One step below the threshold, so the image colour must appear here and not this one.
    overlay[100 * frameWidth + 101] = 0x7F123456u;
    return overlay;
}

// destination is given as left, top, right, bottom in client pixels, with right and bottom
// exclusive. name ends up in the failure label and in the PPM file names.
struct Layout {
    const char* name;
    std::int32_t width, height;
    PresentRect destination;
};

// Fit and integer rectangles as window painting computes them, and a letterboxed window.
const Layout layouts[] = {
    {"fit 1024x768", 1024, 768, {0, 0, 1024, 768}},
    {"fit 1000x768", 1000, 768, {0, 9, 1000, 759}},
    {"integer 1000x768", 1000, 768, {244, 192, 756, 576}},
    {"fit 800x600", 800, 600, {0, 0, 800, 600}},
    {"pillarbox 700x300", 700, 300, {150, 0, 550, 300}},
    {"letterbox 512x100", 512, 100, {189, 0, 322, 100}},
};

// Tells whether the centre of an output pixel falls within a thousandth of a texel of an edge
// between two source texels. Needs a positive size and a position inside the destination. For
// pixel 12 of 800 over 512 texels the numerator is 25 * 512 = 12800 and the remainder modulo 1600
// is 0, so it lies exactly on the edge of texel 8.
bool nearBoundary(std::int32_t position, std::int32_t start, std::int32_t size, std::int32_t texels) {
    // Both sides are doubled so that the half-pixel centre stays an integer and no floating-point
    // rounding enters the test.
    const std::int64_t numerator = (2 * static_cast<std::int64_t>(position - start) + 1) * texels;
    const std::int64_t remainder = numerator % (2 * static_cast<std::int64_t>(size));
    // The first half catches centres just past an edge, the second those just short of the next
    // one.
    return remainder * 1000 < 2 * size || (2 * size - remainder) * 1000 < 2 * size;
}

void writePpm(const std::string& path, std::int32_t width, std::int32_t height, const std::vector<std::uint32_t>& pixels) {
    // Binary mode stops Windows from turning a byte of value 10 into two bytes, which would shift
    // the rest of the picture.
    std::ofstream file(path, std::ios::binary);
    file << "P6\n" << width << ' ' << height << "\n255\n";
    for (std::uint32_t p : pixels) {
        // PPM has no alpha, so the top byte is dropped and the rest is written in the order red,
        // green, blue.
        const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
        file.write(rgb, 3);
    }
}

// Compares a presented picture with the expected one; a pixel on the exact edge between two
// texels may show either of them (the rasteriser's interpolation decides).
void expectPresented(const std::string& label, const Layout& layout, const CapturedFrame& captured,
                     const std::vector<std::uint32_t>& image, const std::vector<std::uint32_t>& overlay) {
    // A failed ASSERT returns from this helper, so the loops below do not index the capture with
    // the wrong dimensions. The calling test carries on with its next layout.
    ASSERT_EQ(captured.width, layout.width) << label;
    ASSERT_EQ(captured.height, layout.height) << label;
    std::vector<std::uint32_t> expected;
    scaleLayers(image, overlay, frameWidth, frameHeight, layout.destination, layout.width, layout.height, expected);
    const PresentRect& d = layout.destination;
    std::int64_t wrong = 0;
    for (std::int32_t y = 0; y < layout.height; ++y)
        for (std::int32_t x = 0; x < layout.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * layout.width + x;
            // Only colour is compared; the top byte of a captured pixel is ignored.
            const std::uint32_t got = captured.pixels[i] & 0xFFFFFFu;
            if (got == (expected[i] & 0xFFFFFFu)) continue;
            // Outside the destination the expected colour is black and no rounding applies, so a
            // mismatch there counts as wrong straight away.
            const bool inside = x >= d.left && x < d.right && y >= d.top && y < d.bottom;
            bool explained = false;
            if (inside) {
                const std::int32_t tx = nearestTexel(x, d.left, d.right - d.left, frameWidth);
                const std::int32_t ty = nearestTexel(y, d.top, d.bottom - d.top, frameHeight);
                const bool edgeX = nearBoundary(x, d.left, d.right - d.left, frameWidth);
                const bool edgeY = nearBoundary(y, d.top, d.bottom - d.top, frameHeight);
                // On an edge the texel before the computed one is accepted too: pixel 12 of the
                // 800-wide layout may show texel 8 or 7. When both axes are on an edge, up to four
                // texels are candidates.
                for (std::int32_t ay = ty - (edgeY ? 1 : 0); ay <= ty && !explained; ++ay)
                    for (std::int32_t ax = tx - (edgeX ? 1 : 0); ax <= tx && !explained; ++ax) {
                        // Texel 0 has no predecessor on its axis.
                        if (ax < 0 || ay < 0) continue;
                        const std::size_t s = static_cast<std::size_t>(ay) * frameWidth + ax;
                        // The opacity rule is applied at the candidate texel itself, so overlay
                        // and image are taken from the same place.
                        explained = got == (((overlay[s] >> 24) >= 0x80 ? overlay[s] : image[s]) & 0xFFFFFFu);
                    }
            }
            if (!explained) ++wrong;
        }
    // Mismatches are counted and reported once, since a misplaced picture in a 1024 × 768 window
    // could otherwise print hundreds of thousands of failures.
    EXPECT_EQ(wrong, 0) << label;
    if (wrong != 0) {
        std::string file = label;
        for (char& c : file)
            if (c == ' ') c = '-';
        writePpm(file + "-captured.ppm", captured.width, captured.height, captured.pixels);
        writePpm(file + "-expected.ppm", layout.width, layout.height, expected);
    }
}

// What the window shows, read back through GDI.
CapturedFrame captureWindow(HWND window, std::int32_t width, std::int32_t height) {
    HDC source = GetDC(window);
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows from top to bottom, so that pixel x, y sits at y * width + x
    // as in the expected picture.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // With 32 bits per pixel the rows have no padding, which lets the whole bitmap be copied below
    // as one block.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
    // GDI may batch drawing calls, so the copy has to be finished before the bitmap memory is read
    // directly.
    GdiFlush();
    CapturedFrame frame{width, height, {}};
    // Copies the pixels out while the section still exists; bits is no longer valid once it is
    // deleted.
    frame.pixels.assign(static_cast<const std::uint32_t*>(bits), static_cast<const std::uint32_t*>(bits) + static_cast<std::size_t>(width) * height);
    // A bitmap must not be deleted while it is selected into a device context, so the previous
    // object goes back first.
    SelectObject(memory, previous);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(window, source);
    return frame;
}

TEST(GpuPresenterTest, PresentsNearestTexelsWithOverlayIntoEverySize) {
    const std::vector<std::uint32_t> image = knownImage(), overlay = knownOverlay();
    GpuPresenter presenter;
    for (const Layout& layout : layouts) {
        TestWindow window(layout.width, layout.height);
        presenter.present(window.handle(), image, overlay, frameWidth, frameHeight, layout.destination, layout.width,
                          layout.height, true);
        expectPresented(std::string("gpu ") + layout.name, layout, presenter.readCapture(), image, overlay);
    }
    // The count runs on across window changes: one present per layout, six in total.
    EXPECT_EQ(presenter.presentCount(), std::size(layouts));
}

TEST(GpuPresenterTest, EmptyOverlayShowsTheImageAndSizesFollowRequests) {
    const std::vector<std::uint32_t> image = knownImage(), none(image.size(), 0);
    GpuPresenter presenter;
    TestWindow window(640, 480);
    // Same window: the back buffer follows the client size given, the textures the image size.
    presenter.present(window.handle(), image, none, frameWidth, frameHeight, {0, 0, 640, 480}, 640, 480, true);
    expectPresented("gpu same window 640", {"", 640, 480, {0, 0, 640, 480}}, presenter.readCapture(), image, none);
    const std::vector<std::uint32_t> small(64 * 48, 0xFF00FF00u), smallNone(64 * 48, 0);
    // The window itself stays 640 × 480; the smaller client size comes from the arguments alone.
    presenter.present(window.handle(), small, smallNone, 64, 48, {0, 0, 320, 240}, 320, 240, true);
    const CapturedFrame frame = presenter.readCapture();
    ASSERT_EQ(frame.width, 320);
    EXPECT_EQ(frame.pixels[0] & 0xFFFFFFu, 0x00FF00u);
    // Index 239 * 320 + 319 is the bottom right pixel. Green there shows that the 64 × 48 picture
    // was stretched over the full destination and not left in a corner.
    EXPECT_EQ(frame.pixels[239 * 320 + 319] & 0xFFFFFFu, 0x00FF00u);
}

TEST(GpuPresenterTest, SecondWindowGetsANewDeviceAndCaptureMustBeRequested) {
    const std::vector<std::uint32_t> image = knownImage(), overlay = knownOverlay();
    GpuPresenter presenter;
    try {
        // Nothing has been presented yet, so there is no capture to hand out.
        presenter.readCapture();
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "no GPU frame requested for capture");
    }
    TestWindow first(512, 384), second(1024, 768);
    presenter.present(first.handle(), image, overlay, frameWidth, frameHeight, {0, 0, 512, 384}, 512, 384, true);
    presenter.present(second.handle(), image, overlay, frameWidth, frameHeight, layouts[0].destination, 1024, 768, true);
    expectPresented("gpu second window", layouts[0], presenter.readCapture(), image, overlay);
    EXPECT_EQ(presenter.presentCount(), 2u);
    // A reset drops the capture that could still be read a moment ago.
    presenter.reset();
    EXPECT_THROW(presenter.readCapture(), std::runtime_error);
    // With the last argument false the frame is shown but no capture is kept, so readCapture has
    // to throw again.
    presenter.present(first.handle(), image, overlay, frameWidth, frameHeight, {0, 0, 512, 384}, 512, 384, false);
    EXPECT_THROW(presenter.readCapture(), std::runtime_error);
    try {
        // The image still holds 512 * 384 texels, which does not match a height of 383.
        presenter.present(first.handle(), image, overlay, frameWidth, frameHeight - 1, {0, 0, 512, 384}, 512, 384, false);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "invalid GPU presentation dimensions");
    }
}

// Checks each layout twice, once from the pixels of the window and once from the presenter's own
// capture, so a fault in either path is reported under its own label.
TEST(GdiPresenterTest, WindowShowsNearestTexelsWithOverlayInEverySize) {
    const std::vector<std::uint32_t> image = knownImage(), overlay = knownOverlay();
    GdiPresenter presenter;
    for (const Layout& layout : layouts) {
        TestWindow window(layout.width, layout.height);
        presenter.present(window.handle(), image, overlay, frameWidth, frameHeight, layout.destination, layout.width,
                          layout.height, true);
        expectPresented(std::string("gdi window ") + layout.name, layout, captureWindow(window.handle(), layout.width, layout.height),
                        image, overlay);
        expectPresented(std::string("gdi capture ") + layout.name, layout, presenter.readCapture(), image, overlay);
    }
}

// Orientation figures, run by hand: --gtest_also_run_disabled_tests --gtest_filter='*PresentRate*'
TEST(GpuPresenterTest, DISABLED_PresentRate) {
    const std::vector<std::uint32_t> image = knownImage(), overlay = knownOverlay();
    for (const auto& [width, height] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        TestWindow window(width, height);
        // Takes the full width if the 4:3 height fits and the full height otherwise. For 1920 ×
        // 1080 the height would be 1440, so it becomes 1080 with a width of 1440, and the bars are
        // 240 pixels on either side.
        const std::int32_t fitHeight = width * 384 / 512 <= height ? width * 384 / 512 : height;
        const std::int32_t fitWidth = fitHeight * 512 / 384;
        const PresentRect rect{(width - fitWidth) / 2, (height - fitHeight) / 2, (width - fitWidth) / 2 + fitWidth,
                               (height - fitHeight) / 2 + fitHeight};
        for (const bool gpu : {true, false}) {
            std::unique_ptr<FramePresenter> presenter;
            if (gpu) presenter = std::make_unique<GpuPresenter>();
            else presenter = std::make_unique<GdiPresenter>();
            // This present is not timed, so work done only on the first call stays out of the
            // rate.
            presenter->present(window.handle(), image, overlay, 512, 384, rect, width, height, false);
            const auto start = std::chrono::steady_clock::now();
            int count = 0;
            while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2)) {
                presenter->present(window.handle(), image, overlay, 512, 384, rect, width, height, false);
                ++count;
            }
            // Measured again after the loop because the last present may run past the two seconds.
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const auto captureStart = std::chrono::steady_clock::now();
            for (int i = 0; i < 10; ++i) {
                presenter->present(window.handle(), image, overlay, 512, 384, rect, width, height, true);
                presenter->readCapture();
            }
            const double captureMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - captureStart).count() / 10;
            std::printf("%s %dx%d: %.1f presents/s, present+capture+read %.2f ms\n", gpu ? "gpu" : "gdi", width, height,
                        count / seconds, captureMs);
        }
    }
}

} // namespace
} // namespace vorn
