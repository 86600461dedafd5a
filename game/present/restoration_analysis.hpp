#pragma once
// The per-pixel measures that steer spatial restoration: how textured, how noisy in colour,
// how close to an edge, what colour the luma predicts, and how far inside the opaque area.

#include "game/present/restoration_colour.hpp"

#include <cstdint>
#include <functional>
#include <vector>

namespace vorn::restoration {

struct PixelAnalysis {
    float texture = 0.0f;
    float chromaNoise = 0.0f;
    float chromaEdge = 0.0f;
    float lumaEdge = 0.0f;
    float guidedCb = 0.0f;
    float guidedCr = 0.0f;
    float interior = 1.0f;
    float coarseCb = 0.0f;
    float coarseCr = 0.0f;
    float blotch = 0.0f;
};

// Sums over the 5 × 5 window clipped to the image, of `channels` interleaved values per pixel.
// fillRow(y, row) writes the width × channels values of row y. Horizontal running sums are kept
// in 32-bit float, vertical ones in 64-bit float; the results are stored as 32-bit float.
// Only six rows of horizontal sums are held at a time.
void boxSums(std::int32_t width, std::int32_t height, std::int32_t channels,
             const std::function<void(std::int32_t, float*)>& fillRow, std::vector<float>& sums);

std::vector<PixelAnalysis> analyzeFrame(const YccImage& ref, bool multiscale);

} // namespace vorn::restoration
