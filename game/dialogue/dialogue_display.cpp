/*
 * Turns the session's current request and the host's scene into a puppet picture, with replies and
 * captions painted over it. A snapshot of host and session feeds both halves: compose picks the
 * line and track frame by the clock and renders when something in its key has changed, while
 * paintOverlays draws text with the colours compose left behind. selectBase must name a base line
 * before compose renders anything, and must do so again after a reset. Both halves record the
 * request they were given, and the reply hit test and line text switches work from that record.
 */
#include "game/dialogue/dialogue_display.hpp"

#include "game/dialogue/dialogue_session.hpp"
#include "game/formats/frame_buffer.hpp"
#include "game/host/game_host.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

// Puppet parameters, numbered as the scripts number them.
enum Parameter : std::size_t {
    // The two range slots mark the palette entries taken from the set: the first is included, the
    // end is not.
    sceneRangeFirst = 1,
    sceneRangeEnd = 2,
    replyColourIndex = 3,
    highlightColourIndex = 4,
    fontSelector = 6,
    // Nonzero makes a line's text appear as soon as the line starts; otherwise it waits for
    // showLineText.
    lineTextOnStart = 7,
};
constexpr std::int16_t digitalFaceSelector = 16;
constexpr std::uint32_t opaqueBlack = 0xFF000000;
constexpr std::uint32_t selectionColour = 0xFFFFFF;
// Below this the picture is still fading in and the reply rows would float over darkness.
constexpr float overlayFadeThreshold = 0.9f;

std::int32_t parameter(const std::array<std::int16_t, 8>& parameters, Parameter slot) {
    // Scripts count slots from 1, the array from 0.
    return parameters[static_cast<std::size_t>(slot) - 1];
}

using DisplayPalette = std::array<std::uint32_t, 256>;

// The track frame shown `elapsed` seconds into a line: 30 a second, holding the last.
std::size_t trackFrameAt(double elapsed, std::size_t frameCount) {
    if (frameCount == 0) return 0;
    const double frames = elapsed * puppetTrackFramesPerSecond;
    // Written as a negated test so that NaN ends here too, along with times before the start.
    if (!(frames > 0)) return 0;
    const double last = static_cast<double>(frameCount - 1);
    // Compared as doubles before the cast, so a very long wait cannot overflow the index. At 1.5
    // seconds the position is 45: a 100-frame track shows frame 45, a 40-frame track holds frame
    // 39.
    return frames >= last ? frameCount - 1 : static_cast<std::size_t>(frames);
}

// The scene's standing view stretched into the set's view area (nearest sample) over opaque
// black; empty without a scene backdrop.
std::vector<std::uint32_t> sceneBackdrop(const DialogueDisplayInputs& inputs, const DisplayPalette& palette) {
    if (!inputs.set || !inputs.sceneBackdrop) return {};
    FrameBuffer view;
    standingView(*inputs.set, inputs.standpoint, view);
    std::vector<std::uint32_t> backdrop(puppetPicturePixels, opaqueBlack);
    // A viewport larger than the picture is cut to it, which keeps the writes below inside the
    // buffer. What a smaller one leaves uncovered stays black.
    const std::int64_t width = std::min(inputs.set->viewportWidth, puppetPictureWidth);
    const std::int64_t height = std::min(inputs.set->viewportHeight, puppetPictureHeight);
    const std::int64_t w = view.width, h = view.height;
    if (width <= 0 || height <= 0 || w <= 0 || h <= 0 || view.pixels.size() < static_cast<std::size_t>(w * h))
        return backdrop;
    for (std::int64_t y = 0; y < height; ++y) {
        // The division comes before `* w` so that the result is the start of a whole source row.
        // With 100 source rows over 200 target rows, y = 3 gives 300 / 200 = row 1.
        const std::uint8_t* source = view.pixels.data() + static_cast<std::size_t>(y * h / height * w);
        std::uint32_t* target = backdrop.data() + static_cast<std::size_t>(y * puppetPictureWidth);
        for (std::int64_t x = 0; x < width; ++x) target[x] = palette[source[x * w / width]];
    }
    return backdrop;
}

} // namespace

// Gathers what the display needs into one value, so that the rest of the class works without
// asking host or session again. Script slots 1 to 8 land at indexes 0 to 7.
DialogueDisplayInputs readDisplayInputs(const GameHost& host, const DialogueSession& session) {
    DialogueDisplayInputs inputs;
    inputs.puppet = host.currentPuppet;
    inputs.puppetShown = host.propertyNumber(puppetShownProperty) != 0;
    inputs.sceneBackdrop = host.propertyNumber(sceneBackdropProperty) != 0;
    inputs.set = host.openSet;
    inputs.standpoint = host.standpoint;
    inputs.request = session.currentRequest();
    for (std::int32_t slot = 1; slot <= 8; ++slot)
        inputs.parameters[static_cast<std::size_t>(slot - 1)] = session.puppetParameter(slot);
    return inputs;
}

void DialogueDisplay::compose(const GameHost& host, const DialogueSession& session, const RestorationSettings& settings,
                              RestorationCache* cache, double nowSeconds, bool force) {
    compose(readDisplayInputs(host, session), settings, cache, nowSeconds, force);
}

void DialogueDisplay::compose(const DialogueDisplayInputs& inputs, const RestorationSettings& settings,
                              RestorationCache* cache, double nowSeconds, bool force) {
    displayed_ = inputs.request;
    // Runs before the early return below, so a line's clock starts on time even while there is no
    // puppet or base to draw.
    noteRequest(inputs.request, inputs.parameters, nowSeconds);
    if (!inputs.puppet || !base_) return;
    // selectBase is given no time, so the base clock starts at the first compose that gets this
    // far.
    if (baseClockPending_) {
        baseStart_ = nowSeconds;
        baseClockPending_ = false;
    }
    const Puppet& puppet = *inputs.puppet;

    const DialogueRequest& request = inputs.request;
    const std::optional<std::size_t> playing =
        request.present && request.kind == DialogueRequest::Line ? puppet.findLine(request.text) : std::nullopt;
    // A request that is no line, or names one the puppet lacks, falls back to the base line and
    // its own clock. A base index past the end leaves no line, hence an empty track and frame 0.
    std::optional<std::size_t> line = playing;
    double start = lineStart_;
    if (!playing) {
        if (*base_ < puppet.lines.size()) line = base_;
        start = baseStart_;
    }
    const std::vector<TrackFrame>& track = trackOf(inputs.puppet, line);
    const std::size_t frame = trackFrameAt(nowSeconds - start, track.size());

    // Restoration settings and cache are not part of the key, so a change in them alone needs
    // `force` to show.
    const ComposeKey key{&puppet,
                         request.present,
                         request.kind,
                         request.id,
                         line,
                         frame,
                         inputs.puppetShown,
                         inputs.sceneBackdrop,
                         inputs.set.get(),
                         inputs.standpoint,
                         inputs.parameters};
    if (!force && composed_ && *composed_ == key) return;

    DisplayPalette palette = puppet.palette;
    const std::int32_t first = parameter(inputs.parameters, sceneRangeFirst);
    const std::int32_t end = parameter(inputs.parameters, sceneRangeEnd);
    // Checked even when no set is copied from. Equal bounds are valid and copy nothing; 16 and 32
    // copy entries 16 to 31.
    if (first < 0 || end < first || end > 256) throw std::runtime_error("invalid puppet palette range");
    if (inputs.set && inputs.sceneBackdrop)
        std::copy(inputs.set->palettes[0].begin() + first, inputs.set->palettes[0].begin() + end, palette.begin() + first);
    const std::int32_t replyIndex = parameter(inputs.parameters, replyColourIndex);
    if (replyIndex < 0 || replyIndex > 255) throw std::runtime_error("invalid puppet choice colour");
    // The overlays use these colours later, so they are stored only once both parameter checks
    // have passed.
    palette_ = palette;
    replyColour_ = palette[static_cast<std::size_t>(replyIndex)];
    digitalFace_ = parameter(inputs.parameters, fontSelector) == digitalFaceSelector;

    if (!inputs.puppetShown) {
        // Hiding the puppet drops the base line too, so showing it again draws nothing until
        // selectBase is called.
        reset();
        return;
    }

    const std::vector<std::uint32_t> backdrop = sceneBackdrop(inputs, palette);
    picture_ = renderPuppet(puppet, line, track, frame, backdrop, inputs.sceneBackdrop, palette, {cache, settings});
    ready_ = true;
    // Stored after the rendering, so if that throws, the next call does not take the picture for
    // finished.
    composed_ = key;
    shownLine_ = line;
    shownFrame_ = frame;
}

void DialogueDisplay::noteRequest(const DialogueRequest& request, const std::array<std::int16_t, 8>& parameters,
                                  double now) {
    if (!request.present || request.kind != DialogueRequest::Line) return;
    // The id, not the name, marks a new line: the same line requested twice starts over from its
    // first frame.
    if (request.id != playingLineId_) {
        playingLineId_ = request.id;
        lineStart_ = now;
    }
    // Kept apart from the clock's id because showLineText sets this one as well; a choice already
    // made for the line is not overwritten.
    if (request.id != lineTextId_) {
        lineTextId_ = request.id;
        lineText_ = parameter(parameters, lineTextOnStart) != 0;
    }
}

// Holds the track of one puppet and line, so that it is not fetched for every frame. The returned
// reference shows other contents after a call for another line or a reset.
const std::vector<TrackFrame>& DialogueDisplay::trackOf(const SharedPuppet& puppet, std::optional<std::size_t> line) {
    if (trackPuppet_ != puppet || trackLine_ != line) {
        track_ = line ? puppet->lineTrack(*line) : std::vector<TrackFrame>{};
        trackPuppet_ = puppet;
        trackLine_ = line;
    }
    return track_;
}

// Forgets the picture, base and track but not the line clock or the text choice, so a line still
// playing keeps its place in time.
void DialogueDisplay::reset() {
    ready_ = false;
    picture_ = {};
    base_.reset();
    baseClockPending_ = false;
    composed_.reset();
    shownLine_.reset();
    shownFrame_ = 0;
    trackPuppet_.reset();
    trackLine_.reset();
    track_.clear();
}

void DialogueDisplay::selectBase(std::optional<std::size_t> lineIndex) {
    base_ = lineIndex;
    baseClockPending_ = lineIndex.has_value();
    // Without this, an unchanged key would let the next compose keep the old picture.
    composed_.reset();
}

void DialogueDisplay::paintOverlays(OverlayCanvas& canvas, const GameHost& host, DialogueSession& session, float fade,
                                    std::optional<std::int32_t> keyboardRow) {
    paintOverlays(canvas, readDisplayInputs(host, session), fade, keyboardRow,
                  [&session](std::uint64_t id, std::size_t visibleBytes) { session.captionShown(id, visibleBytes); });
}

void DialogueDisplay::paintOverlays(OverlayCanvas& canvas, const DialogueDisplayInputs& inputs, float fade,
                                    std::optional<std::int32_t> keyboardRow, const CaptionReport& report) {
    displayed_ = inputs.request;
    const DialogueRequest& request = displayed_;
    if (!request.present) return;

    // Replies wait for a composed picture, as their colours come from it. They are drawn for any
    // request that carries choices, so they stay visible while an engine line plays over a
    // question.
    if (inputs.puppetShown && ready_ && fade > overlayFadeThreshold) {
        const std::int32_t rows = static_cast<std::int32_t>(request.choices.size());
        for (std::int32_t row = 0; row < rows; ++row)
            canvas.drawText(request.choices[static_cast<std::size_t>(row)].text, replyRowClip(row), replyRowBaseline(row),
                            replyColour_);
        const std::int32_t highlightIndex = parameter(inputs.parameters, highlightColourIndex);
        // A highlight of -1 matches no row, and a colour index outside the palette just draws no
        // frame.
        if (request.highlight >= 0 && request.highlight < rows && highlightIndex >= 0 && highlightIndex <= 255)
            canvas.outlineRect(replyRowFrame(request.highlight), palette_[static_cast<std::size_t>(highlightIndex)], false);
        if (keyboardRow && *keyboardRow >= 0 && *keyboardRow < rows)
            canvas.outlineRect(replyRowFrame(*keyboardRow), selectionColour, true);
    }

    // If compose has not yet noted this line, the parameter decides directly, giving the same
    // answer noteRequest would.
    const bool lineText = request.kind == DialogueRequest::Line &&
                          (request.id == lineTextId_ ? lineText_ : parameter(inputs.parameters, lineTextOnStart) != 0);
    if (request.kind != DialogueRequest::Caption && !lineText) return;
    const CaptionLines lines = paintCaptionBox(canvas, captionText(inputs));
    if (request.kind != DialogueRequest::Caption || !report) return;
    // The session needs to hear of each caption once, and again only if less or more of it shows.
    if (request.id == reportedCaptionId_ && lines.first.size() == reportedCaptionBytes_) return;
    // Both the id and the byte count are kept: a new caption of equal length is still reported,
    // and so is the same caption when its visible part changes.
    reportedCaptionId_ = request.id;
    reportedCaptionBytes_ = lines.first.size();
    report(request.id, lines.first.size());
}

std::string DialogueDisplay::captionText(const DialogueDisplayInputs& inputs) const {
    const DialogueRequest& request = inputs.request;
    // Voiced replies carry their own words in the request, whereas other lines carry a name to be
    // looked up in the puppet.
    if (request.kind != DialogueRequest::Line || request.purpose == DialogueRequest::ReplyVoiced ||
        request.purpose == DialogueRequest::ReplyReplayed || !inputs.puppet)
        return request.text;
    // A line the puppet no longer has shows the name it was asked for.
    const auto line = inputs.puppet->findLine(request.text);
    return line ? inputs.puppet->lines[*line].text : request.text;
}

// Maps a window position to a reply row, or to nothing outside the letterbox or the rows. The
// horizontal position matters just for being inside the letterbox.
std::optional<std::int32_t> DialogueDisplay::replyRowAt(std::int32_t windowX, std::int32_t windowY,
                                                        PictureRect letterbox) const {
    if (!displayed_.present || displayed_.kind != DialogueRequest::Choice) return std::nullopt;
    if (letterbox.right <= letterbox.left || letterbox.bottom <= letterbox.top) return std::nullopt;
    if (windowX < letterbox.left || windowX >= letterbox.right || windowY < letterbox.top || windowY >= letterbox.bottom)
        return std::nullopt;
    // Scales the window row to picture rows in 64 bits. In a letterbox twice the picture's height,
    // a point 60 below its top is picture row 30.
    const std::int64_t pictureY =
        (std::int64_t{windowY} - letterbox.top) * puppetPictureHeight / (std::int64_t{letterbox.bottom} - letterbox.top);
    // Needed before the division, which rounds toward zero and would count points just above the
    // first row as row 0.
    if (pictureY < replyRowTop) return std::nullopt;
    const std::int64_t row = (pictureY - replyRowTop) / replyRowHeight;
    if (row >= static_cast<std::int64_t>(displayed_.choices.size())) return std::nullopt;
    return static_cast<std::int32_t>(row);
}

// Applies to the line last composed or painted; the next line has a new id and follows the
// parameter again.
void DialogueDisplay::showLineText() {
    if (!displayed_.present || displayed_.kind != DialogueRequest::Line) return;
    lineTextId_ = displayed_.id;
    lineText_ = true;
}

bool DialogueDisplay::lineTextShown() const {
    return displayed_.present && displayed_.kind == DialogueRequest::Line && displayed_.id == lineTextId_ && lineText_;
}

} // namespace vorn
