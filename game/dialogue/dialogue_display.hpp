#pragma once
// DialogueDisplay: what the game window shows during a conversation, kept by the
// application on the main thread.
//
//   display.selectBase(0);                                     // Refresh "puppet", fade in
//   display.compose(host, session, settings, &cache, now);     // every update; cheap when idle
//   if (display.ready()) copy(display.picture());              // 512 × 384, 0x00RRGGBB
//   display.paintOverlays(canvas, host, session, fade, keyboardRow);   // while painting
//   const auto row = display.replyRowAt(x, y, letterbox);      // a click on a reply
//
// The picture. The upper 264 rows show the puppet's portrait (renderPuppet), over the
// current scene's standing view when the host's scene-backdrop word (12074) is set; the
// lower rows are left for the reply rows painted on top. While a Line request plays, the
// portrait follows that line's track, started when the display first saw the request; when
// no line plays (a Choice, a Caption, nothing, or a Line the puppet has no line for) it
// follows the base line the application selected, started when it was selected. Frames
// advance 30 per second and hold the last one. A base index beyond the puppet's lines (a
// puppet without lines) shows the stance.
//
// The palette is the puppet's, with entries from puppet parameter 1 up to (not including)
// parameter 2 taken from the open set's palette while the scene backdrop is shown;
// parameter 3 picks the reply text colour, 4 the highlight colour, 6 = 16 the digital face,
// and 7 turns the line text on for each line that starts.
//
// Composing reads the host and the session; it runs only when something it depends on
// changed (the request, the line, the frame, the host's state words, the set or standpoint,
// the parameters) or when forced. Painting never composes. While the host's puppet-shown
// word (16050) is clear the display resets itself (no picture, no base).
//
// Failures (std::runtime_error, the picture left as it was): "invalid puppet palette
// range", "invalid puppet choice colour", the errors of renderPuppet and of the set's
// standing view.

#include "game/dialogue/dialogue_overlay.hpp"
#include "game/dialogue/dialogue_request.hpp"
#include "game/dialogue/puppet_render.hpp"
#include "game/formats/puppet.hpp"
#include "game/formats/scene_set.hpp"
#include "game/present/restoration.hpp"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

class GameHost;
class DialogueSession;

// The host state words the display follows.
inline constexpr std::int32_t puppetShownProperty = 16050;
inline constexpr std::int32_t sceneBackdropProperty = 12074;

// What the display reads from the host and the session, taken at one moment.
struct DialogueDisplayInputs {
    SharedPuppet puppet;         // none: no puppet open
    bool puppetShown = false;    // state word 16050
    bool sceneBackdrop = false;  // state word 12074
    std::shared_ptr<const SceneSet> set; // the open set, none when no scene
    Standpoint standpoint;
    DialogueRequest request;     // the session's current request
    std::array<std::int16_t, 8> parameters{0, 128, 250, 251, 888, 12, 0, 0}; // puppet parameters 1 to 8
};

DialogueDisplayInputs readDisplayInputs(const GameHost& host, const DialogueSession& session);

class DialogueDisplay {
public:
    // Told the bytes of a Caption the box could show on its first line.
    using CaptionReport = std::function<void(std::uint64_t id, std::size_t visibleBytes)>;

    // Recomputes palette, colours and the picture from the host's open puppet and state
    // words, the session's current request and parameters, and the line clock; does
    // nothing more than note the request when no puppet is open or no base is selected.
    // `nowSeconds` is the steady clock in seconds.
    void compose(const GameHost& host, const DialogueSession& session, const RestorationSettings& settings,
                 RestorationCache* cache, double nowSeconds, bool force = false);
    void compose(const DialogueDisplayInputs& inputs, const RestorationSettings& settings, RestorationCache* cache,
                 double nowSeconds, bool force = false);

    // Inactive: no picture and no base until one is selected again.
    void reset();
    bool ready() const { return ready_; }
    const std::vector<std::uint32_t>& picture() const { return picture_; } // empty until ready
    bool digitalFace() const { return digitalFace_; }
    std::uint32_t replyColour() const { return replyColour_; }
    const std::array<std::uint32_t, 256>& palette() const { return palette_; }

    // The line shown when no line plays; selecting one (again) restarts its animation and
    // makes the display active. None makes it inactive.
    void selectBase(std::optional<std::size_t> lineIndex);
    std::optional<std::size_t> base() const { return base_; }

    // The line and track frame of the last composed picture.
    std::optional<std::size_t> shownLine() const { return shownLine_; }
    std::size_t shownFrame() const { return shownFrame_; }

    // Reply rows, highlight and keyboard selection (while the puppet is shown, the picture
    // is ready and `fade` is above 0.9), then the caption box (whenever a Caption is open,
    // or a Line with its text display on). Reports a Caption's shown length to the session.
    void paintOverlays(OverlayCanvas& canvas, const GameHost& host, DialogueSession& session, float fade,
                       std::optional<std::int32_t> keyboardRow);
    void paintOverlays(OverlayCanvas& canvas, const DialogueDisplayInputs& inputs, float fade,
                       std::optional<std::int32_t> keyboardRow, const CaptionReport& report);

    // The reply row under a window position, mapped into the picture through the letterbox
    // rectangle; only while the request last seen is a Choice.
    std::optional<std::int32_t> replyRowAt(std::int32_t windowX, std::int32_t windowY, PictureRect letterbox) const;

    // Shows the text of the line playing now (the player's text key); the next line starts
    // with parameter 7 deciding again.
    void showLineText();
    bool lineTextShown() const;

private:
    // Everything a composed picture depends on; composing again is needed when it differs.
    struct ComposeKey {
        const Puppet* puppet = nullptr;
        bool present = false;
        std::int32_t kind = 0;
        std::uint64_t id = 0;
        std::optional<std::size_t> line;
        std::size_t frame = 0;
        bool puppetShown = false;
        bool sceneBackdrop = false;
        const SceneSet* set = nullptr;
        Standpoint standpoint;
        std::array<std::int16_t, 8> parameters{};
        friend bool operator==(const ComposeKey&, const ComposeKey&) = default;
    };

    void noteRequest(const DialogueRequest& request, const std::array<std::int16_t, 8>& parameters, double now);
    const std::vector<TrackFrame>& trackOf(const SharedPuppet& puppet, std::optional<std::size_t> line);
    std::string captionText(const DialogueDisplayInputs& inputs) const;

    std::optional<std::size_t> base_;
    bool baseClockPending_ = false;
    double baseStart_ = 0;

    DialogueRequest displayed_;
    std::uint64_t playingLineId_ = 0; // the Line whose clock runs; 0 for none
    double lineStart_ = 0;
    std::uint64_t lineTextId_ = 0;    // the Line the text display setting belongs to
    bool lineText_ = false;

    SharedPuppet trackPuppet_;
    std::optional<std::size_t> trackLine_;
    std::vector<TrackFrame> track_;

    std::optional<ComposeKey> composed_;
    std::optional<std::size_t> shownLine_;
    std::size_t shownFrame_ = 0;
    std::array<std::uint32_t, 256> palette_{};
    std::uint32_t replyColour_ = 0;
    bool digitalFace_ = false;
    std::vector<std::uint32_t> picture_;
    bool ready_ = false;

    std::uint64_t reportedCaptionId_ = 0;
    std::size_t reportedCaptionBytes_ = 0;
};

} // namespace vorn
