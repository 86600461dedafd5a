/*
 * Tries the GPU presenter when smooth scaling is wanted and shows the same frame through GDI when
 * that throws. last_ remembers which one succeeded, so readCapture() does not ask a presenter that
 * holds an older picture.
 */
#include "game/present/presentation_path.hpp"

#include <exception>
#include <stdexcept>

namespace vorn {

PresentationPath::PresentationPath(std::unique_ptr<FramePresenter> gpu, std::unique_ptr<FramePresenter> gdi, LogLine logLine)
    : gpu_(std::move(gpu)), gdi_(std::move(gdi)), logLine_(std::move(logLine)) {}

bool PresentationPath::present(bool smoothScaling, NativeWindow window, std::span<const std::uint32_t> image,
                               std::span<const std::uint32_t> overlay, std::int32_t imageWidth, std::int32_t imageHeight,
                               PresentRect destination, std::int32_t backWidth, std::int32_t backHeight, bool capture) {
    // gpu_ may be null, which sends every frame to GDI; gdi_ is used without a test and must be
    // given.
    if (smoothScaling && gpu_) {
        try {
            gpu_->present(window, image, overlay, imageWidth, imageHeight, destination, backWidth, backHeight, capture);
            last_ = gpu_.get();
            return true;
        } catch (const std::exception& failure) {
            if (logLine_) logLine_(std::string("GPU presentation unavailable; cached restoration continues through GDI: ") + failure.what());
            // Drops whatever the failed attempt left, so the next one starts from a new device.
            gpu_->reset();
        }
    }
    gdi_->present(window, image, overlay, imageWidth, imageHeight, destination, backWidth, backHeight, capture);
    last_ = gdi_.get();
    return false;
}

CapturedFrame PresentationPath::readCapture() {
    if (!last_) throw std::runtime_error("no GPU frame requested for capture");
    return last_->readCapture();
}

void PresentationPath::reset() {
    if (gpu_) gpu_->reset();
    gdi_->reset();
    // Makes readCapture() throw until a frame is shown again.
    last_ = nullptr;
}

} // namespace vorn
