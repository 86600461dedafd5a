// The 16 ms timer tick: timed requests on the steady clock, the pending media request, the
// dialogue display, the end of script work and, when nothing runs, the player's input.

#include "game/app/application.hpp"

#include "game/render/visual_effects.hpp"

#include <algorithm>
#include <cmath>
#include <exception>

namespace vorn {

namespace {

constexpr double ticksPerSecond = 60.0;

bool isKind(const GameHost::Media& request, MediaKind kind) { return request.kind == static_cast<std::int32_t>(kind); }

// Steps of an effect and the ticks each lasts; the slow closing frame counts 384 steps of
// time so that it takes as long as the others whatever its real step count.
struct EffectTiming {
    std::int32_t steps = 1;
    double ticksPerStep = 1;
};
EffectTiming effectTiming(const GameHost::Media& request) {
    EffectTiming timing;
    timing.steps = effectSteps(request.effect, gameFrameHeight);
    const std::int32_t timeSteps = request.effect == 24009 ? 384 : timing.steps;
    timing.ticksPerStep = std::max(static_cast<double>(request.amount) / timeSteps, 1.0);
    return timing;
}

} // namespace

void Application::update() {
    if (inUpdate_ || failed_ || handoff_.closed()) return;
    inUpdate_ = true;
    try {
        const std::int64_t now = clock_();
        if (timed_) advanceTimed(now);
        if (!timed_) {
            if (const std::optional<PendingMedia> media = handoff_.pending()) present(*media);
        }
        // The conversation's clock: timeouts, idles and the animation frame.
        const auto tick60 = static_cast<std::uint64_t>(static_cast<double>(now) / 1e9 * ticksPerSecond);
        session().tick(tick60, static_cast<std::uint32_t>(now / 1000000));
        // The display reads the host: only while the worker waits for the player or is idle.
        if (puppetShown_ && (!busy_ || session().currentRequest().present)) composeDisplay(false);
        if (busy_ && session().finished()) finishWork();
        if (!busy_ && !startupPhase_ && !failed_) dispatchBuffered();
    } catch (const std::exception& error) {
        fail(error.what());
    }
    inUpdate_ = false;
}

void Application::finishWork() {
    busy_ = false;
    workKind_ = WorkKind::None;
    ++counters_.scriptWorkReturned;
    const std::string error = session().errorText();
    // A script ended by the closing window is not reported: the window is going away.
    if (!error.empty() && !handoff_.closed()) return fail(error);
    startupPhase_ = false;
    refreshWorld();
    brightness_ = 1.0f;
    display_.selectBase(std::nullopt);
    closeReplyTable();
    log_->write("event returned frame=" + std::to_string(host_->tickCount) + "\n");
    log_->flush();
    if (window_ != nullptr) window_->invalidate();
}

void Application::startTimed(const PendingMedia& media) {
    timed_ = TimedRequest{media, clock_(), 0};
}

void Application::advanceTimed(std::int64_t now) {
    TimedRequest& timed = *timed_;
    const GameHost::Media& request = timed.media.request;
    const double t = static_cast<double>(now - timed.start) / 1e9 * ticksPerSecond;
    double duration = request.amount;
    if (isKind(request, MediaKind::Fade)) {
        const double d = std::max(request.amount, 1);
        brightness_ = static_cast<float>(request.flag != 0 ? std::min(t / d, 1.0) : std::max(1.0 - t / d, 0.0));
    } else if (isKind(request, MediaKind::VisualEffect) && request.effect != refreshOnlyEffect) {
        const EffectTiming timing = effectTiming(request);
        const auto due = static_cast<std::int32_t>(
            std::min<double>(timing.steps, std::floor(t / timing.ticksPerStep) + 1));
        while (timed.effectStepsMade < due) {
            ++timed.effectStepsMade;
            renderEffectStep(request.effect, gameFrameWidth, gameFrameHeight, timed.effectStepsMade, effectSource_,
                             effectTarget_, world_);
        }
        duration = timing.steps * timing.ticksPerStep;
        if (t >= duration && request.effect > 24004 && request.effect != 24009) world_ = effectTarget_;
    }
    if (window_ != nullptr) window_->invalidate();
    if (t >= duration) {
        const std::uint64_t serial = timed.media.serial;
        timed_.reset();
        handoff_.complete(serial);
    }
}

} // namespace vorn
