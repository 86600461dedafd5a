#pragma once
// The puppet's portrait: one frame of a line's animation as a 512 × 384 picture.
//
//   const auto picture = renderPuppet(puppet, line, frame, backdrop, skipLayer0, palette,
//                                     {&cache, settings});
//
// The picture starts dark grey (0x202020) or as the backdrop. The eleven layers are drawn in
// order at the positions of the line's track frame (the last one once the index runs past
// the end), or at the stance's own positions with each layer's first cel when the line has
// no track or no line is given. Layer cels land only in the portrait rows 0 to 263; a layer
// 0 without a drawable cel fills the whole picture with palette entry 0 first. The puppet's
// overlay cel is drawn last at (256, 324) and may reach row 383.
//
// With restoration on, every portrait cel is cleaned through the restoration cache under the
// name "puppet:" + the puppet's name and its record number as the frame index; with temporal
// restoration the cels shown just before and after the current run of the same cel come
// along as neighbours, and the name gains ":line=" + line + ":layer=" + layer. A cel the
// cache refuses is drawn as stored.
//
// Failures are std::runtime_error: "invalid puppet backdrop" (neither empty nor 512 × 384),
// "invalid puppet render palette" (neither empty nor 256 colours), the track errors of
// Puppet::lineTrack, the sprite decoding errors and "invalid container reference" for a
// cel or overlay record that is missing.

#include "game/formats/puppet.hpp"
#include "game/present/restoration.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vorn {

inline constexpr std::int32_t puppetPictureWidth = 512;
inline constexpr std::int32_t puppetPictureHeight = 384;
inline constexpr std::size_t puppetPicturePixels = static_cast<std::size_t>(puppetPictureWidth) * puppetPictureHeight;
// Rows 0 to 263 hold the portrait; the reply rows lie below.
inline constexpr std::int32_t puppetPortraitHeight = 264;
inline constexpr std::uint32_t puppetBackgroundColour = 0x202020;
inline constexpr std::int32_t puppetOverlayX = 256;
inline constexpr std::int32_t puppetOverlayY = 324;
// A track plays at 30 frames per second.
inline constexpr double puppetTrackFramesPerSecond = 30.0;

struct PuppetRestoration {
    RestorationCache* cache = nullptr; // none: cels are drawn as stored
    RestorationSettings settings;
};

// `lineIndex` none draws the stance; `backdrop` and `palette` may be empty (no backdrop, the
// puppet's own palette). Pixels are 0x00RRGGBB except where the backdrop gives other top bytes.
std::vector<std::uint32_t> renderPuppet(const Puppet& puppet, std::optional<std::size_t> lineIndex,
                                        std::size_t frameIndex, std::span<const std::uint32_t> backdrop,
                                        bool skipLayer0, std::span<const std::uint32_t> palette,
                                        const PuppetRestoration& restoration);

// The same with the line's track already decoded (the display keeps it between frames).
std::vector<std::uint32_t> renderPuppet(const Puppet& puppet, std::optional<std::size_t> lineIndex,
                                        const std::vector<TrackFrame>& track, std::size_t frameIndex,
                                        std::span<const std::uint32_t> backdrop, bool skipLayer0,
                                        std::span<const std::uint32_t> palette,
                                        const PuppetRestoration& restoration);

} // namespace vorn
