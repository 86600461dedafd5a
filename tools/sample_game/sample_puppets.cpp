/*
 * Builds the keeper, a talking puppet, from ellipses, hummed tones and fixed lines of text; only
 * her script comes from the caller. Each spoken line pairs a hum with a track that picks the cels
 * of eyes and mouth frame by frame. The layers' cels, their positions and the tracks depend on
 * each other and have to change together.
 */
#include "tools/sample_game/sample_puppets.hpp"

#include "tools/authoring/puppet_writer.hpp"
#include "tools/authoring/sound_writer.hpp"
#include "tools/authoring/sprite_writer.hpp"

#include <cmath>

namespace vorn::sample {

namespace {

// An ellipse of one palette index, opaque inside, with the origin at its centre.
std::vector<std::uint8_t> ellipseCel(std::int32_t width, std::int32_t height, std::uint8_t index) {
    authoring::SpriteImage image;
    image.width = width;
    image.height = height;
    image.originX = width / 2;
    image.originY = height / 2;
    image.pixels.assign(static_cast<std::size_t>(width * height), index);
    image.mask.assign(image.pixels.size(), 0);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            // Scales the pixel centre to -1 to 1 across the cel, so one circle test serves all
            // sizes. With height 4 the rows lie at -0.75, -0.25, 0.25 and 0.75.
            const double dx = (x + 0.5 - width / 2.0) / (width / 2.0);
            const double dy = (y + 0.5 - height / 2.0) / (height / 2.0);
            if (dx * dx + dy * dy <= 1.0) image.mask[static_cast<std::size_t>(y * width + x)] = 1;
        }
    return authoring::encodeSprite(image);
}

// A short hum: a falling tone, as 8-bit-ish speech stands in for a voice.
std::vector<std::uint8_t> hum(double pitch, int milliseconds) {
    const std::uint32_t rate = 11025;
    std::vector<std::int16_t> samples(static_cast<std::size_t>(rate) * static_cast<std::size_t>(milliseconds) / 1000);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const double fade = 1.0 - static_cast<double>(i) / static_cast<double>(samples.size());
        // The pitch heard is the phase's rate of change, pitch * (1 - 0.4 * t): 220 Hz sinks to
        // about 141 Hz after 0.9 s. Beyond 2.5 s it would pass zero and rise again.
        samples[i] = static_cast<std::int16_t>(6000.0 * fade * std::sin(2.0 * 3.14159265358979 * pitch * (1.0 - 0.2 * t) * t));
    }
    return authoring::writeSound(samples, rate, 2);
}

// Eyes open (cel 0) or shut (cel 1) on layer 2 while the mouth (layer 3) moves.
std::vector<TrackFrame> talkingTrack(int frames) {
    std::vector<TrackFrame> track;
    for (int f = 0; f < frames; ++f) {
        TrackFrame frame{};
        // Gives every layer a value first; the four layers the keeper uses are then overwritten.
        for (std::size_t layer = 0; layer < puppetLayerCount; ++layer) frame[layer] = {-1, 0, 0};
        frame[0] = {0, 150, 256};
        frame[1] = {0, 130, 256};
        // The eyes shut for one frame in twelve, first at f = 11. The mouth shows its taller cel
        // on every third frame, starting with the first.
        frame[2] = {f % 12 == 11 ? 1 : 0, 110, 256};
        frame[3] = {f % 3 == 0 ? 1 : 0, 165, 256};
        track.push_back(frame);
    }
    return track;
}

} // namespace

std::vector<std::uint8_t> buildKeeperPuppet(const std::vector<std::uint8_t>& script) {
    authoring::PuppetDesign puppet;
    puppet.name = "Keeper";
    for (std::uint32_t i = 0; i < 256; ++i) {
        // Lamp-light: dark browns up to warm yellows.
        const std::uint32_t r = 40 + i * 200 / 255, g = 24 + i * 150 / 255, b = 16 + i * 80 / 255;
        puppet.palette[i] = r << 16 | g << 8 | b;
    }
    // Has to follow the loop, which fills these two entries with browns as well.
    puppet.palette[250] = 0xF0E0B0; // reply text
    puppet.palette[251] = 0xC08030; // highlight
    puppet.layers[0] = {256, 150, {ellipseCel(300, 260, 40)}, std::nullopt};            // shawl
    puppet.layers[1] = {256, 130, {ellipseCel(150, 180, 170)}, std::nullopt};           // face
    puppet.layers[2] = {256, 110, {ellipseCel(90, 16, 20), ellipseCel(90, 4, 20)}, std::nullopt}; // eyes
    puppet.layers[3] = {256, 165, {ellipseCel(40, 8, 10), ellipseCel(40, 18, 10)}, std::nullopt};  // mouth
    // Each track has 60 frames per second of its hum: 900 ms need 54, 1400 ms need 84. Change both
    // together, or mouth and voice end at different times.
    puppet.lines = {
        {"greeting", "So you have come about the clock.", hum(220.0, 900), talkingTrack(54), 0},
        {"clock", "It needs its brass key and its weight, and someone patient to wind it.", hum(200.0, 1400),
         talkingTrack(84), 0},
        {"myself", "I kept the lamp when there was oil for it.", hum(210.0, 1000), talkingTrack(60), 0},
        {"idle 1", "(she hums an old tune)", hum(180.0, 600), talkingTrack(36), 0},
    };
    puppet.replies = {
        {"clock", "What does the clock need?", {}, 1},
        {"who", "Who are you?", {}, 2},
        {"bye", "Goodbye.", {}, 3},
    };
    // All replies share one short hum, higher than those of the keeper's lines.
    for (authoring::PuppetReplyDesign& reply : puppet.replies) reply.voice = hum(260.0, 300);
    puppet.scripts = {{"keeper", script}};
    puppet.idles[0] = {40, 80}; // idle 1 after some 40 to 80 ticks of silence
    return authoring::writePuppet(puppet);
}

} // namespace vorn::sample
