/*
 * Draws the texts that lie over the faded picture, then separates the pixels they changed into a
 * layer of their own.
 */
#include "game/app/window_painting.hpp"

#include "game/app/application.hpp"

namespace vorn {

namespace {

constexpr std::int32_t digitalFaceSelector = 16;

} // namespace

void paintOverlays(Application& app, PaintSurface& surface) {
    if (!app.puppetShown()) {
        for (const TextItem& item : app.worldTexts()) {
            surface.selectFont(item.face == digitalFaceSelector);
            surface.drawTextAt(item.text, item.x, item.y);
        }
    }
    DialogueDisplay& display = app.dialogueDisplay();
    // Selected again here because the world texts may have left either face selected.
    surface.selectFont(display.digitalFace());
    DialogueSession& session = app.session();
    // Replies are chosen by digit keys and clicks; no keyboard selection frame is ever shown.
    display.paintOverlays(surface, app.displayInputs(), app.brightness(), std::nullopt,
                          [&session](std::uint64_t id, std::size_t visibleBytes) { session.captionShown(id, visibleBytes); });
}

void buildOverlayLayer(std::span<const std::uint32_t> surface, std::span<const std::uint32_t> faded,
                       std::vector<std::uint32_t>& overlay) {
    overlay.resize(surface.size());
    for (std::size_t i = 0; i < surface.size(); ++i) {
        // The top byte is ignored: 0x00102030 against 0xFF102030 counts as unchanged and gives 0,
        // while 0x00FFFFFF there gives 0xFFFFFFFF. Pixels past the end of `faded` count as
        // changed.
        const bool unchanged = i < faded.size() && ((surface[i] ^ faded[i]) & 0x00FFFFFFu) == 0;
        overlay[i] = unchanged ? 0u : (surface[i] | 0xFF000000u);
    }
}

} // namespace vorn
