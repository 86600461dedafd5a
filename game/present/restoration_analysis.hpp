#pragma once
// The per-pixel measures that steer spatial restoration: how textured, how noisy in colour,
// how close to an edge, what colour the luma predicts, and how far inside the opaque area.

#include "game/present/restoration_colour.hpp"

#include <cstdint>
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

// Fills `analysis` (resized to width × height) with the measures of every pixel.
void analyzeFrame(const YccImage& ref, bool multiscale, std::vector<PixelAnalysis>& analysis);
std::vector<PixelAnalysis> analyzeFrame(const YccImage& ref, bool multiscale);

} // namespace vorn::restoration
