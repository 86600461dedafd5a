#pragma once
// GDI presentation of the picture and its overlay: the fallback when Direct3D is unavailable.
//
// Implements (FramePresenter):
//  [x] the same nearest-texel scaling and overlay rule as the GPU presenter, done on the CPU
//      into a client-sized bitmap (black outside the destination) and copied to the window
//  [x] capture of the presented bitmap
//  [x] reset (drops the bitmap and the capture)

#include "game/present/frame_presenter.hpp"

namespace vorn {

class GdiPresenter final : public FramePresenter {
public:
    void present(NativeWindow window, std::span<const std::uint32_t> image, std::span<const std::uint32_t> overlay,
                 std::int32_t imageWidth, std::int32_t imageHeight, PresentRect destination, std::int32_t backWidth,
                 std::int32_t backHeight, bool capture) override;
    CapturedFrame readCapture() override;
    void reset() override;

private:
    std::vector<std::uint32_t> back_; // backWidth × backHeight, reused between presents
    CapturedFrame capture_;
    bool captured_ = false;
};

} // namespace vorn
