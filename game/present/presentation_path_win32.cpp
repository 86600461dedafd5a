/*
 * Builds the Windows pair of presenters; construction touches no GPU, so a missing one shows only
 * when painting.
 */
#include "game/present/presentation_path.hpp"

#include "game/present/gdi_presenter_win32.hpp"
#include "game/present/gpu_presenter_win32.hpp"

namespace vorn {

PresentationPath makeWindowPresentationPath(PresentationPath::LogLine logLine) {
    return PresentationPath(std::make_unique<GpuPresenter>(), std::make_unique<GdiPresenter>(), std::move(logLine));
}

} // namespace vorn
