#pragma once
// Which presenter shows a paint: the GPU presenter while smooth GPU scaling is on, else GDI.
// When the GPU presenter throws, the failure is logged, the GPU presenter is reset and this
// paint goes through GDI; the next paint tries the GPU again.

#include "game/present/frame_presenter.hpp"

#include <functional>
#include <memory>
#include <string>

namespace vorn {

class PresentationPath {
public:
    // logLine receives one line without its line break; the caller writes and flushes it.
    using LogLine = std::function<void(const std::string&)>;

    PresentationPath(std::unique_ptr<FramePresenter> gpu, std::unique_ptr<FramePresenter> gdi, LogLine logLine);

    // Returns true when the GPU presenter showed the frame. GDI failures propagate.
    bool present(bool smoothScaling, NativeWindow window, std::span<const std::uint32_t> image,
                 std::span<const std::uint32_t> overlay, std::int32_t imageWidth, std::int32_t imageHeight,
                 PresentRect destination, std::int32_t backWidth, std::int32_t backHeight, bool capture);

    // The capture of whichever presenter showed the last frame.
    CapturedFrame readCapture();
    void reset();

private:
    std::unique_ptr<FramePresenter> gpu_;
    std::unique_ptr<FramePresenter> gdi_;
    LogLine logLine_;
    FramePresenter* last_ = nullptr;
};

// The Windows pair: GpuPresenter and GdiPresenter.
PresentationPath makeWindowPresentationPath(PresentationPath::LogLine logLine);

} // namespace vorn
