#pragma once
// Temporal restoration: colour flicker between consecutive animation frames is reduced by
// moving each pixel's colour toward the matched pixels of the previous and next frames, where
// blocks match reliably in both directions.

#include "game/present/restoration.hpp"
#include "game/present/restoration_colour.hpp"

#include <cstdint>
#include <span>

namespace vorn::restoration {

struct BlockMatch {
    std::int32_t mx = 0;
    std::int32_t my = 0;
    float score = 0.0f; // 0: no reliable match
};

// Best displacement (−2 … 2 each way) of the 8 × 8 block at (bx, by) of `a` found at
// (bx + ox, by + oy) in `b`, with how much to trust it.
BlockMatch matchBlock(const YccImage& a, const YccImage& b, std::int32_t ox, std::int32_t oy,
                      std::int32_t bx, std::int32_t by);

// Runs on `frame`, a copy of the spatial result; `pixels` and `mask` are the unrestored input.
// Sets the frame's changedPixels, acceptedBlocks and rejectedBlocks. `settings` clamped.
void applyTemporalStage(RestoredFrame& frame, std::span<const std::uint32_t> pixels,
                        std::span<const std::uint8_t> mask, const RestorationSettings& settings,
                        std::span<const TemporalNeighbor> neighbours);

} // namespace vorn::restoration
