#pragma once
// Direct3D 11 presentation of the picture and its overlay.
//
// Implements (FramePresenter):
//  [x] device and swap chain for the window, created on the first present, again for a new window
//  [x] back buffer resized to the client size; textures re-created only when the image size changes
//  [x] shaders compiled at run time from embedded source; d3dcompiler_47.dll is loaded on demand,
//      so a system without it fails here (and painting falls back to GDI) rather than at start-up
//  [x] one triangle over the destination viewport, nearest texel, overlay where opaque
//  [x] present with vertical synchronisation
//  [x] capture of the presented back buffer into a staging texture, read back on request
//  [x] every Direct3D/DXGI failure raised as "STEP failed (CODE)"
//  [x] reset releases everything

#include "game/present/frame_presenter.hpp"

#include <cstdint>
#include <memory>

namespace vorn {

class GpuPresenter final : public FramePresenter {
public:
    GpuPresenter();
    ~GpuPresenter() override;
    GpuPresenter(const GpuPresenter&) = delete;
    GpuPresenter& operator=(const GpuPresenter&) = delete;

    void present(NativeWindow window, std::span<const std::uint32_t> image, std::span<const std::uint32_t> overlay,
                 std::int32_t imageWidth, std::int32_t imageHeight, PresentRect destination, std::int32_t backWidth,
                 std::int32_t backHeight, bool capture) override;
    CapturedFrame readCapture() override;
    void reset() override;

    std::uint64_t presentCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace vorn
