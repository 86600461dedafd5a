// Presenting one media request on the window's thread, by kind. Unless a kind says otherwise
// the window is invalidated and the request completed afterwards; a failure leaves it
// uncompleted (the waiting script stays blocked until the window closes) and reaches
// `Application::fail` through the timer tick.

#include "game/app/application.hpp"

#include "game/audio/sound_bank.hpp"
#include "game/render/visual_effects.hpp"

#include <algorithm>
#include <stdexcept>

namespace vorn {

namespace {

// The cast is unchecked. A number that matches no case in the switch of present falls through to
// the common ending there, which invalidates the window and completes the request.
MediaKind kindOf(const GameHost::Media& request) { return static_cast<MediaKind>(request.kind); }

// Clamping comes before the narrowing because a bare cast would wrap: a level of 300 becomes 255
// here rather than 44, and -5 becomes 0.
std::uint8_t level8(std::int32_t level) { return static_cast<std::uint8_t>(std::clamp(level, 0, 255)); }

bool isIntroFilm(const std::string& name) {
    return name == "intro.mov" || name == "intro2.mov" || name == "intro3.mov";
}

// Does nothing for a request without a reply slot. It has to run before the request is completed,
// because completion wakes the worker that reads the reply.
void answer(const GameHost::Media& request, ScriptValue value) {
    if (request.reply) *request.reply = std::move(value);
}

} // namespace

// Cases that break share the ending below the switch; cases that return take over completion
// themselves. A request must be completed exactly once on success, since the worker stays blocked
// on its serial until then.
void Application::present(const PendingMedia& media) {
    const GameHost::Media& request = media.request;
    log_->write("media " + std::to_string(request.kind) + " " + request.name + "\n");
    ++counters_.mediaPresented;
    noteHostState(); // the worker waits: the host may be read
    switch (kindOf(request)) {
    case MediaKind::Movie:
        return presentMovie(media);
    case MediaKind::Fade:
        // With the flag set, the picture is rebuilt before the timed fade starts; otherwise the
        // fade works on the picture as it stands.
        if (request.flag != 0) {
            if (host_->currentPuppet) {
                if (!display_.base() && !host_->currentPuppet->lines.empty()) display_.selectBase(0);
                composeDisplay(true);
            } else {
                refreshWorld();
            }
        }
        // Returns past the common ending, so the request is not completed here and the script
        // keeps waiting while the timed step runs.
        return startTimed(media);
    case MediaKind::Blackout:
        brightness_ = 0.0f;
        break;
    case MediaKind::Theme:
        if (request.name == "stop")
            mixer_->stopTheme();
        else
            mixer_->playTheme(request.bank, level8(request.level));
        break;
    case MediaKind::Sound:
        if (request.name == "stop")
            mixer_->stopSounds();
        else
            mixer_->playSound(request.bank, static_cast<std::uint32_t>(request.index), level8(request.level),
                              request.loop, static_cast<std::uint32_t>(request.priority), request.force);
        break;
    case MediaKind::Delay:
    case MediaKind::MotionStep:
        refreshWorld();
        return startTimed(media);
    case MediaKind::Refresh:
        if (request.name == "puppet") {
            closeReplyTable();
            display_.selectBase(0);
            composeDisplay(true);
        } else {
            // While a puppet is open, the reply table and the selected base are kept and only the
            // world is refreshed.
            if (!host_->currentPuppet) {
                closeReplyTable();
                display_.selectBase(std::nullopt);
            }
            refreshWorld();
        }
        break;
    case MediaKind::Query:
        answerQuery(request);
        break;
    case MediaKind::BankClosed:
        mixer_->bankClosed(request.bank);
        break;
    case MediaKind::SoundVolume:
        // Applies only if the named sound is still the current one, so a request for a sound
        // already replaced leaves its successor's volume alone.
        if (mixer_->currentSound() == request.name) mixer_->setSoundVolume(level8(request.level));
        break;
    case MediaKind::SoundLoop:
        if (mixer_->currentSound() == request.name) mixer_->setSoundLoop(request.loop);
        break;
    case MediaKind::Cursor:
        if (window_ != nullptr) window_->selectCursor(request.name);
        break;
    case MediaKind::VisualEffect:
        return presentVisualEffect(media);
    case MediaKind::TextChanged:
        refreshWorld();
        break;
    case MediaKind::WaveVolume:
        // The raw amount is kept for presentMovie, which scales film volume by it. The mixer gets
        // it mapped from 0..9 to 0..255: 9 gives 255, and 5 gives 1275 / 9 = 141.
        waveLevel_ = request.amount;
        mixer_->setWaveVolume(level8(request.amount * 255 / 9));
        break;
    case MediaKind::FlushEvents:
        // Input can wait in three places: buffered keys, the buffered click and the window's own
        // queue. All are emptied so that nothing entered earlier reaches the script afterwards.
        bufferedKeys_.clear();
        bufferedClick_.reset();
        if (window_ != nullptr) window_->removeQueuedInput();
        break;
    case MediaKind::MessageBox: {
        bool yes = false;
        // A verification run shows no box, which would wait for a player, and answers no.
        if (!commandLine_.verification && window_ != nullptr) yes = window_->messageBox(request.name, request.flag != 0, false);
        answer(request, makeBoolean(yes));
        break;
    }
    case MediaKind::Quit:
        quitRequested_ = true;
        // Completed here because the return skips the common ending.
        handoff_.complete(media.serial);
        if (window_ != nullptr) window_->postClose();
        return;
    case MediaKind::Voice:
        lastVoice_ = request.name;
        if (request.name == "stop") {
            mixer_->stopVoice();
        } else {
            if (!request.bank) throw std::runtime_error("sound is not in an open bank");
            // A voice is decoded here and played at full level, whereas a sound is passed to the
            // mixer as bank and index with its own level.
            mixer_->playVoice(request.bank->decode(static_cast<std::uint32_t>(request.index)), 255);
        }
        break;
    case MediaKind::ThemeVolume:
        if (mixer_->currentTheme() == request.name) mixer_->setThemeVolume(level8(request.level));
        break;
    case MediaKind::PuppetBase:
        if (host_->currentPuppet) {
            const std::optional<std::size_t> line =
                request.name.empty() ? std::optional<std::size_t>(0) : host_->currentPuppet->findLine(request.name);
            // The bounds check also covers an empty name on a puppet without lines, where index 0
            // is not valid. An unknown line changes nothing, yet the request still completes.
            if (line && *line < host_->currentPuppet->lines.size()) {
                display_.selectBase(*line);
                composeDisplay(true);
            }
        }
        break;
    case MediaKind::Restore:
        brightness_ = 1.0f;
        refreshWorld();
        break;
    }
    if (window_ != nullptr) window_->invalidate();
    handoff_.complete(media.serial);
}

void Application::presentMovie(const PendingMedia& media) {
    const GameHost::Media& request = media.request;
    // Intro films are skipped only during the startup phase; the same film requested later plays.
    // A skipped film writes no reply and leaves the brightness alone.
    if (startupPhase_ && settings_.skipIntro && isIntroFilm(request.name)) {
        log_->write("startup film skipped by launcher setting: " + request.name + "\n");
        handoff_.complete(media.serial);
        return;
    }
    mixer_->stopVoice();
    if (window_ == nullptr) throw std::runtime_error("movie did not preserve the main game window");
    // Percent to 0..255, rounded to nearest: 50 gives (12750 + 50) / 100 = 128. With a wave level
    // of 5 the film then plays at 128 * 5 / 9 = 71.
    const std::int32_t volume = (std::clamp(settings_.volume, 0, 100) * 255 + 50) / 100;
    const MovieOutcome outcome =
        window_->playMovie(request.path, static_cast<std::uint8_t>(volume * waveLevel_ / 9), settings_.integerScaling);
    if (outcome.windowClosing) {
        // The request stays uncompleted; its waiter is released with a failure when the handoff
        // closes.
        window_->postClose();
        return;
    }
    if (outcome.windowLost) throw std::runtime_error("movie did not preserve the main game window");
    answer(request, makeInteger(static_cast<std::int32_t>(outcome.markers)));
    log_->write("movie frames=" + std::to_string(outcome.moviesPlayed) + " played=" + std::to_string(outcome.frames) +
                " skipped=" + std::to_string(outcome.skipped ? 1 : 0) +
                " embedded=" + std::to_string(outcome.embedded ? 1 : 0) + " paints=" + std::to_string(outcome.paints) +
                "\n");
    log_->write("movie hotspot clicks=" + std::to_string(outcome.hotspotClicks) +
                " waiting paints=" + std::to_string(outcome.waitingPaints) + "\n");
    // The picture stays black after a film, as after Blackout, until the brightness is raised
    // again, for example by Restore.
    brightness_ = 0.0f;
    window_->invalidate();
    handoff_.complete(media.serial);
}

void Application::presentVisualEffect(const PendingMedia& media) {
    const GameHost::Media& request = media.request;
    // The old picture must be copied first, because the refresh overwrites world_ with the picture
    // the effect leads to.
    effectSource_ = world_;
    refreshPuppetOrWorld();
    if (request.effect == refreshOnlyEffect) {
        effectSource_.clear();
        if (window_ != nullptr) window_->invalidate();
        handoff_.complete(media.serial);
        return;
    }
    effectTarget_ = world_;
    // The new picture is now held in effectTarget_, so world_ goes back to the old one and step 1
    // is drawn over it.
    world_ = effectSource_;
    renderEffectStep(request.effect, gameFrameWidth, gameFrameHeight, 1, effectSource_, effectTarget_, world_);
    startTimed(media);
    // Set after startTimed, and to 1 because the first step has just been drawn.
    timed_->effectStepsMade = 1;
    if (window_ != nullptr) window_->invalidate();
}

// The picture a visual effect leads to: the puppet display while a puppet is open, else the world.
void Application::refreshPuppetOrWorld() {
    if (host_->currentPuppet && puppetShown()) {
        composeDisplay(true);
        if (display_.ready()) {
            const std::vector<std::uint32_t>& picture = display_.picture();
            // Sets the top byte of each pixel: 0x00102030 becomes 0xFF102030. The loop stops at
            // the shorter of the two pictures.
            for (std::size_t i = 0; i < world_.size() && i < picture.size(); ++i) world_[i] = picture[i] | 0xFF000000u;
        }
        return;
    }
    refreshWorld();
}

void Application::answerQuery(const GameHost::Media& request) {
    const std::string& name = request.name;
    if (name == "save-path" || name == "load-path") {
        std::string path;
        if (commandLine_.verification) {
            const auto preset = verificationPaths_.find(name);
            // Without a preset for this name the path stays empty, and the empty string is still
            // sent as the answer.
            if (preset != verificationPaths_.end()) path = preset->second;
        } else if (window_ != nullptr) {
            path = window_->pickCheckpointPath(name == "save-path");
        }
        return answer(request, makeString(path));
    }
    if (name == "sound-done") return answer(request, makeBoolean(!mixer_->soundPlaying()));
    if (name == "voice-done") return answer(request, makeBoolean(!mixer_->voicePlaying()));
    // 16 and 17 are the Windows virtual-key codes for Shift and Control.
    if (name == "modifier-shift") return answer(request, makeBoolean(keysDown_[16]));
    if (name == "modifier-control") return answer(request, makeBoolean(keysDown_[17]));
    if (name == "button" || name == "stilldown") return answer(request, makeBoolean(held_));
    if (name == "pointer") {
        // x goes in the high 16 bits and y in the low 16: (300, 200) gives 0x012C00C8. Outside the
        // viewport no answer is written, so the reply keeps what it held.
        if (const std::optional<GamePoint> point = clientToGame(viewport(), pointerX_, pointerY_))
            answer(request, makeInteger(static_cast<std::int32_t>((static_cast<std::uint32_t>(point->x) << 16) |
                                                                  (static_cast<std::uint32_t>(point->y) & 0xFFFFu))));
        return;
    }
    if (name == "sound") return answer(request, makeString(mixer_->currentSound()));
    if (name == "theme-bank") return answer(request, makeString(mixer_->currentTheme(false)));
    if (name == "theme-chunk") return answer(request, makeString(mixer_->currentTheme(true)));
    // lastVoice_ still holds a name after the voice has ended, so the mixer is asked first.
    if (name == "voice") return answer(request, makeString(mixer_->voicePlaying() ? lastVoice_ : "none"));
    throw std::runtime_error("unsupported device query");
}

} // namespace vorn
