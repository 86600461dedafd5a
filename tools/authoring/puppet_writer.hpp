#pragma once
// Writes puppet files. Records 0 to 3 are the header, replies, script directory and stance;
// every script, cel, track and voice given as bytes is stored after them and referenced by
// its record number. Script records come from the script assembler, cels from the sprite
// writer, voices from the sound writer.

#include "game/formats/puppet.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::authoring {

struct PuppetLayerDesign {
    std::int16_t x = 0, y = 0;
    std::vector<std::vector<std::uint8_t>> cels; // sprite records
    std::optional<std::int16_t> celCount;        // stored count; by default cels.size()
};

struct PuppetLineDesign {
    std::string name, text;
    std::vector<std::uint8_t> voice;  // a sound record, or empty for reference 0
    std::vector<TrackFrame> track;    // empty for no track (reference 0)
    std::int16_t stance = 0;
};

struct PuppetReplyDesign {
    std::string name, text;
    std::vector<std::uint8_t> voice; // a sound record; the reference must name a present slot
    std::uint32_t value = 0;
};

struct PuppetScriptDesign {
    std::string name;
    std::vector<std::uint8_t> record; // a script record
};

struct PuppetDesign {
    std::string name;
    std::array<std::uint32_t, 256> palette{}; // 0xRRGGBB
    std::array<PuppetLayerDesign, puppetLayerCount> layers;
    std::vector<PuppetLineDesign> lines;
    std::vector<PuppetReplyDesign> replies;
    std::vector<PuppetScriptDesign> scripts;
    std::array<std::pair<std::uint32_t, std::uint32_t>, 4> idles{};
    std::uint32_t overlayCel = 0;
    bool replyVoice = false;
    std::uint32_t version = 0x00010000;
    std::size_t stanceSize = 2904; // stored stance record length
};

std::vector<std::uint8_t> writePuppet(const PuppetDesign& puppet);

// Track frames as stored: 16 uninterpreted bytes, then (cel, y, x) per layer.
std::vector<std::uint8_t> writePuppetTrack(const std::vector<TrackFrame>& frames);

} // namespace vorn::authoring
