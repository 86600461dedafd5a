#pragma once
// Showing the composed 512 × 384 picture and its crisp overlay in a window.
//
// A presenter scales both layers into a destination rectangle of the window's client area,
// taking for every output pixel the nearest source texel: the overlay's where it is opaque
// (alpha 0x80 or more), else the picture's. Everything outside the rectangle is black.
// Two implementations share this interface: the Direct3D 11 presenter, used while smooth GPU
// scaling is on, and the GDI presenter that painting falls back to when the GPU path fails.
// Failures throw std::runtime_error; presenters are used on the window's thread only.

#include <cstdint>
#include <span>
#include <vector>

namespace vorn {

using NativeWindow = void*; // the window handle on Windows

struct PresentRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

struct CapturedFrame {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels; // row-major, 0xAARRGGBB
};

class FramePresenter {
public:
    virtual ~FramePresenter() = default;
    // image and overlay: imageWidth × imageHeight pixels each, 0xAARRGGBB.
    // backWidth × backHeight: the client size. capture: keep a copy of what was presented.
    virtual void present(NativeWindow window, std::span<const std::uint32_t> image,
                         std::span<const std::uint32_t> overlay, std::int32_t imageWidth,
                         std::int32_t imageHeight, PresentRect destination, std::int32_t backWidth,
                         std::int32_t backHeight, bool capture) = 0;
    // The last captured frame; "no GPU frame requested for capture" without one.
    virtual CapturedFrame readCapture() = 0;
    // Releases every device object; the next present creates them again.
    virtual void reset() = 0;
};

// The source texel shown at output coordinate `position` (pixel centres at +0.5) of a
// destination span starting at `start` with `size` pixels, over `texels` source texels:
// ⌊(position + 0.5 − start) / size × texels⌋ held inside 0 … texels − 1.
std::int32_t nearestTexel(std::int32_t position, std::int32_t start, std::int32_t size, std::int32_t texels);

// Validates the arguments every presenter takes: "invalid GPU presentation dimensions".
void checkPresentArguments(std::span<const std::uint32_t> image, std::span<const std::uint32_t> overlay,
                           std::int32_t imageWidth, std::int32_t imageHeight, std::int32_t backWidth,
                           std::int32_t backHeight);

} // namespace vorn
