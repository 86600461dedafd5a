#pragma once
// Puppets: the animated close-up conversation partners. A puppet file is a resource
// container:
//   record 0  header: version 0x00010000, reply-voice flag (32), palette (60, 256 × 8 bytes,
//             the high byte of each 16-bit component), idles (2106, 2122), overlay cel
//             (2138), name (2142, 15), line count (2158) and 312-byte lines from 2160
//   record 1  player replies: count at 22, 296-byte entries from 24
//   record 2  scripts: count at 22, 40-byte entries from 24
//   record 3  stance: exactly 2904 bytes, 11 layers of 262 bytes with up to 32 cels each
// Line tracks are further records of 82-byte frames: 16 bytes, then 11 × (cel, y, x).

#include "game/formats/resource_container.hpp"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vorn {

inline constexpr std::size_t puppetLayerCount = 11;

struct PuppetScriptEntry {
    std::string name;
    std::uint32_t record = 0;
};

struct PuppetLayer {
    std::int32_t x = 0, y = 0;
    std::vector<std::uint32_t> cels; // sprite records, up to 32
};

struct PuppetLine {
    std::string name;
    std::string text;
    std::uint32_t voice = 0; // sound record; not checked at opening
    std::uint32_t track = 0; // 0 for a line without animation
    std::int32_t stance = 0;
};

struct PuppetReply {
    std::uint32_t voice = 0;
    std::uint32_t value = 0; // carried, not interpreted
    std::string text;
    std::string name;
};

// An idle animation: the line named `name` plays after a random pause between about
// `first` and `second` ticks. The bounds are signed, as the pause arithmetic needs them when
// `second` lies below `first`.
struct PuppetIdle {
    std::string name; // "idle 1" to "idle 4"
    std::int32_t first = 0;
    std::int32_t second = 0;
};

struct TrackEntry {
    std::int32_t cel = 0, y = 0, x = 0;
};
using TrackFrame = std::array<TrackEntry, puppetLayerCount>;

struct Puppet {
    ResourceContainer container;
    std::string name;
    std::vector<PuppetScriptEntry> scripts;
    std::array<PuppetLayer, puppetLayerCount> layers;
    std::array<std::uint32_t, 256> palette{}; // 0xRRGGBB
    std::vector<PuppetLine> lines;
    std::vector<PuppetReply> replies;
    bool replyVoice = false;
    std::array<PuppetIdle, 4> idles;
    std::uint32_t overlayCel = 0;

    // First line (or reply) whose name, or else text, equals `text` ignoring ASCII case.
    std::optional<std::size_t> findLine(const std::string& text) const;
    std::optional<std::size_t> findReply(const std::string& text) const;

    // Whether a line can be played for `text` (a say finds it by name or text).
    bool lineAvailable(const std::string& text) const { return findLine(text).has_value(); }
    // Whether the player's reply `text` is spoken: the puppet voices replies and has it.
    bool replyVoiced(const std::string& text) const { return replyVoice && findReply(text).has_value(); }

    // "invalid dialogue line", "invalid container reference", "invalid puppet track length".
    std::vector<TrackFrame> lineTrack(std::size_t lineIndex) const;
};

// An open puppet is read-only and shared: the host, the script worker and the display may
// each hold it, and it lives until the last of them lets go.
using SharedPuppet = std::shared_ptr<const Puppet>;

// Fails with the first error met: "invalid container reference", "byte range outside
// resource", "Pascal string exceeds field", "invalid puppet script directory", "only
// Marrowby 1 puppets supported", "invalid dialogue table", "unexpected v1 stance", "invalid
// player reply directory", "invalid v1 stance size", "invalid layer count".
Puppet openPuppet(const std::filesystem::path& path);
Puppet parsePuppet(ResourceContainer container);

} // namespace vorn
