#pragma once
// One request from the game host to the application: everything the host needs shown,
// played or asked of the player leaves it this way, because the host never touches the
// window, the sound device or the pickers itself.
//
// The kind numbers are the contract between host and application; every field has the
// default the application assumes when a built-in does not set it.

#include "game/script/script_value.hpp"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace vorn {

class SoundBank;

enum class MediaKind : std::int32_t {
    Movie = 0,
    Fade = 1,
    Blackout = 2,
    Theme = 3,
    Sound = 4,
    Delay = 5,
    Refresh = 6,
    MotionStep = 7,
    Query = 8,
    BankClosed = 9,
    SoundVolume = 10,
    SoundLoop = 11,
    Cursor = 12,
    VisualEffect = 13,
    TextChanged = 14,
    WaveVolume = 15,
    FlushEvents = 16,
    MessageBox = 17,
    Quit = 18,
    Voice = 19,
    ThemeVolume = 20,
    PuppetBase = 21,
    Restore = 22,
};

inline constexpr std::int32_t mediaKindCount = 23;
inline constexpr std::int32_t refreshOnlyEffect = 24014;

// The slot an answering request is answered in; shared so the application can fill it on
// its own thread while the host waits.
using MediaReply = std::shared_ptr<std::optional<ScriptValue>>;

struct MediaRequest {
    std::int32_t kind = 0;
    std::filesystem::path path;
    std::string name;
    std::int32_t amount = 0;
    std::int32_t flag = 0;
    std::shared_ptr<SoundBank> bank;
    std::int32_t index = 0;
    std::int32_t level = 255;
    bool loop = false;
    MediaReply reply;
    std::int32_t effect = refreshOnlyEffect;
    std::int32_t priority = 0;
    bool force = false;
};

// A request of that kind with every other field at its default.
inline MediaRequest mediaRequest(MediaKind kind) {
    MediaRequest request;
    request.kind = static_cast<std::int32_t>(kind);
    return request;
}

// A fresh reply slot holding the value the application leaves when it has nothing to say.
inline MediaReply presetReply(ScriptValue value) {
    return std::make_shared<std::optional<ScriptValue>>(std::move(value));
}

} // namespace vorn
