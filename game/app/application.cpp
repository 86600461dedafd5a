/*
 * Builds the game's parts, feeds script work to the dialogue session's worker one piece at a time,
 * and keeps the picture the window shows. refreshWorld composes a frame from the host, copies its
 * pixels and has noteHostState snapshot the host values that go with it. hitTest, displayInputs
 * and fadedPicture then work from those copies, so they need no access to the host while a script
 * may be changing it. The failed and shut-down flags are one-way: nothing here clears them once
 * set.
 */
#include "game/app/application.hpp"

#include "game/checkpoint/checkpoint_file.hpp"
#include "game/render/frame_hits.hpp"
#include "game/script/script_thread.hpp"

#include <chrono>
#include <stdexcept>

namespace vorn {

std::int64_t steadyNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

namespace {

// A fixed seed makes verification runs repeatable; the normal game draws from the clock.
std::uint32_t dialogueSeed(bool verification) {
    // The cast keeps the low 32 bits of the nanosecond count, which wrap about every 4.3 seconds,
    // so close start times still give different seeds.
    return verification ? 1u : static_cast<std::uint32_t>(steadyNanoseconds());
}

} // namespace

Application::Application(const CommandLine& commandLine, std::unique_ptr<WaveOutDevice> mixerDevice, SteadyClock clock)
    : commandLine_(commandLine), clock_(std::move(clock)),
      world_(static_cast<std::size_t>(gameFrameWidth) * gameFrameHeight, 0xFF000000u) {
    log_ = std::make_unique<GameLog>(commandLine_.logPath);
    // Building the host compiles the boot script, whose deepest expressions need the script
    // thread's stack.
    host_ = runOnScriptThread([this] {
        // The callback holds a plain pointer to this object and posts into handoff_, a member
        // already constructed when the constructor's body runs.
        return std::make_unique<GameHost>(commandLine_.gameFolder,
                                          [this](const GameHost::Media& request) { handoff_.post(request); });
    });
    installPropCover(*host_);
    installCheckpoints(*host_);
    dialogue_ = std::make_unique<HostDialogue>(*host_, dialogueSeed(commandLine_.verification));
    mixer_ = std::make_unique<Mixer>(std::move(mixerDevice));
}

// shutdown() needs the session and the mixer, so it runs before either is released. The dialogue
// was built on a reference to the host and therefore goes first.
Application::~Application() {
    shutdown();
    mixer_.reset();
    dialogue_.reset();
    host_.reset();
}

void Application::attachWindow(ApplicationWindow& window) { window_ = &window; }

void Application::applySettings(const LauncherSettings& settings) {
    settings_ = settings;
    // Negative sizes count as zero before the unsigned cast, which would otherwise turn them into
    // a huge budget. 16 MiB becomes 16777216 bytes.
    cache_.setBudget(static_cast<std::uint64_t>(std::max(settings.cacheMiB, 0)) * 1048576u);
    session().setPuppetParameter(7, settings.captions ? 1 : 0);
    const std::int32_t volume = std::clamp(settings.volume, 0, 100);
    // Adding 50 rounds to the nearest step of 0 to 255: volume 42 gives 10760 / 100 = 107, and 100
    // gives exactly 255.
    mixer_->setMasterVolume(static_cast<std::uint8_t>((volume * 255 + 50) / 100));
}

void Application::startScript(std::function<void()> work, WorkKind kind) {
    if (busy_ || failed_) return;
    busy_ = true;
    workKind_ = kind;
    ++counters_.scriptWorkStarted;
    session().startWorker(std::move(work));
}

// There is one waiting slot, so a second call before the first work starts replaces it. During the
// start-up phase work is held even when no script runs; boot() gets through because startScript
// doesn't test that phase.
void Application::queueScript(std::function<void()> work, WorkKind kind) {
    if (failed_) return;
    if (!busy_ && !startupPhase_) return startScript(std::move(work), kind);
    queuedWork_ = QueuedWork{std::move(work), kind};
}

void Application::boot() {
    startScript([this] { host_->boot(); }, WorkKind::Boot);
}

void Application::shutdown() {
    if (shutDown_) return;
    shutDown_ = true;
    // The handoff closes before the worker is stopped, since the worker may be waiting on a media
    // request at that moment.
    handoff_.close();
    if (dialogue_) session().stopWorker();
    if (mixer_) mixer_->stopAll();
}

void Application::fail(const std::string& message) {
    // Set first, so that startScript and queueScript refuse new work from here on. The log is
    // written and flushed before the window is looked at, which records failures that happen
    // without one.
    failed_ = true;
    lastError_ = message;
    log_->write("ERROR " + message + "\n");
    log_->flush();
    if (window_ == nullptr) return;
    // The caption is 8-bit text shown through code page 1252, where 0x97 is the em dash.
    window_->setCaption("Vorn \x97 " + message);
    if (commandLine_.verification) {
        window_->postClose();
        return;
    }
    window_->messageBox(message, false, true);
}

RestorationSettings Application::restorationSettings() const {
    RestorationSettings restoration;
    restoration.enabled = settings_.restorationEnabled;
    restoration.deblock = settings_.deblock;
    restoration.chroma = settings_.chroma;
    restoration.detail = settings_.detail;
    restoration.multiscale = settings_.multiscale;
    restoration.temporal = settings_.temporal;
    restoration.temporalStrength = settings_.temporalStrength;
    return restoration;
}

void Application::refreshWorld() {
    lastFrame_ = composeGameFrame(*host_, &cache_, restorationSettings());
    for (std::size_t i = 0; i < world_.size() && i < lastFrame_.pixels.size(); ++i)
        world_[i] = lastFrame_.pixels[i] | 0xFF000000u;
    // Must precede the test below, which reads the puppetShown_ value this call renews.
    noteHostState();
    ++counters_.worldRefreshes;
    if (puppetShown_ && display_.base()) composeDisplay(true);
}

// Called only while no script runs or while the worker waits for a media request.
void Application::noteHostState() {
    signature_ = worldSignature();
    const auto items = host_->textItems.find(host_->currentFlat);
    if (items != host_->textItems.end())
        worldTexts_ = items->second;
    else
        worldTexts_.clear();
    // The property is read only when a puppet is current; otherwise the flag is simply false.
    puppetShown_ = host_->currentPuppet && host_->propertyNumber(puppetShownProperty) != 0;
    displayInputs_ = readDisplayInputs(*host_, session());
}

DialogueDisplayInputs Application::displayInputs() const {
    DialogueDisplayInputs inputs = displayInputs_;
    const DialogueSession& dialogue = dialogue_->session();
    inputs.request = dialogue.currentRequest();
    // Slots count from 1 and the array from 0, so slot 8 lands in element 7.
    for (std::int32_t slot = 1; slot <= 8; ++slot)
        inputs.parameters[static_cast<std::size_t>(slot - 1)] = dialogue.puppetParameter(slot);
    return inputs;
}

WorldHit Application::hitTest(std::int32_t x, std::int32_t y) const {
    return worldHitAt(lastFrame_, signature_.scene, signature_.flat, x, y);
}

void Application::composeDisplay(bool force) {
    display_.compose(*host_, dialogue_->session(), restorationSettings(), &cache_,
                     static_cast<double>(clock_()) / 1e9, force);
}

Application::WorldSignature Application::worldSignature() const {
    // Filled by position, so this order must match the member order of WorldSignature; column, row
    // and facing share a type, and a swap would compile unnoticed.
    return {host_->currentFlat, sceneHitName(*host_), host_->standpoint.column, host_->standpoint.row,
            host_->standpoint.facing};
}

void Application::setClientSize(std::int32_t width, std::int32_t height) {
    clientWidth_ = width;
    clientHeight_ = height;
}

PresentRect Application::viewport() const { return viewportRect(clientWidth_, clientHeight_, settings_.integerScaling); }

bool Application::pointerInViewport() const { return viewportContains(viewport(), pointerX_, pointerY_); }

void Application::fadedPicture(std::vector<std::uint32_t>& out) const {
    // Until the puppet display has a picture ready, the world image stands in for it.
    const bool puppet = puppetShown_ && display_.ready();
    const std::vector<std::uint32_t>& picture = puppet ? display_.picture() : world_;
    out.resize(picture.size());
    if (brightness_ >= 1.0f) {
        for (std::size_t i = 0; i < picture.size(); ++i) out[i] = picture[i] | 0xFF000000u;
        return;
    }
    const float factor = std::max(brightness_, 0.0f);
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const std::uint32_t pixel = picture[i];
        const auto channel = [&](int shift) {
            // Each channel is scaled on its own and truncated: at factor 0.5, 0x804020 becomes
            // 0xFF402010, and 255 becomes 127. The clamp above keeps a negative brightness from
            // reaching the unsigned cast.
            return static_cast<std::uint32_t>(static_cast<float>((pixel >> shift) & 0xFFu) * factor) << shift;
        };
        out[i] = 0xFF000000u | channel(16) | channel(8) | channel(0);
    }
}

} // namespace vorn
