#include "game/present/restoration_spatial.hpp"

#include "game/present/restoration_analysis.hpp"
#include "game/present/restoration_colour.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorn::restoration {
namespace {

// One candidate block boundary between pixels a (before) and b (after), with the pixels
// one further out on each side. Returns the luma correction moved from b to a.
float blockEdgeCorrection(const YccImage& ref, const std::vector<PixelAnalysis>& analysis, std::size_t before2,
                          std::size_t before, std::size_t after, std::size_t after2, float deblock) {
    const float d = ref.y[after] - ref.y[before];
    const float size = std::fabs(d);
    if (size < 1.5f || size > 24.0f) return 0.0f;
    const float m = std::max(std::fabs(ref.y[before] - ref.y[before2]), std::fabs(ref.y[after] - ref.y[after2]));
    if (m > 6.0f || !(size > 2.0f * m + 1.0f)) return 0.0f;
    if (std::fabs(ref.cb[after] - ref.cb[before]) + std::fabs(ref.cr[after] - ref.cr[before]) > 20.0f) return 0.0f;
    return (1.0f - 0.75f * std::max(analysis[before].texture, analysis[after].texture)) *
           (1.0f - smoothstep(clamp01((m - 2.0f) * 0.25f))) * (1.0f - ramp(size, 14.0f, 10.0f)) *
           clampTo(0.3f * d, -3.0f, 3.0f) * deblock * std::min(analysis[before].interior, analysis[after].interior);
}

void softenBlockEdges(const YccImage& ref, const std::vector<PixelAnalysis>& analysis, float deblock,
                      std::vector<float>& workY, std::vector<float>& correction) {
    const std::int32_t w = ref.width, h = ref.height;
    correction.assign(workY.size(), 0.0f);
    const auto apply = [&](std::size_t b2, std::size_t b1, std::size_t a1, std::size_t a2) {
        if (!(ref.opaque[b2] && ref.opaque[b1] && ref.opaque[a1] && ref.opaque[a2])) return;
        const float e = blockEdgeCorrection(ref, analysis, b2, b1, a1, a2, deblock);
        correction[b1] += e;
        correction[a1] -= e;
    };
    if (w >= 10)
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 8; x + 1 < w; x += 8)
                apply(ref.at(x - 2, y), ref.at(x - 1, y), ref.at(x, y), ref.at(x + 1, y));
    if (h >= 10)
        for (std::int32_t y = 8; y + 1 < h; y += 8)
            for (std::int32_t x = 0; x < w; ++x)
                apply(ref.at(x, y - 2), ref.at(x, y - 1), ref.at(x, y), ref.at(x, y + 1));
    for (std::size_t i = 0; i < workY.size(); ++i) workY[i] += clampTo(correction[i], -3.0f, 3.0f);
}

// The middle of nine values by a fixed exchange network: the same value a sort would put in
// the middle, without the branches of a general selection.
float medianOfNine(std::array<float, 9>& p) {
    const auto order = [&](std::size_t a, std::size_t b) {
        const float lo = std::min(p[a], p[b]), hi = std::max(p[a], p[b]);
        p[a] = lo;
        p[b] = hi;
    };
    order(1, 2); order(4, 5); order(7, 8);
    order(0, 1); order(3, 4); order(6, 7);
    order(1, 2); order(4, 5); order(7, 8);
    order(0, 3); order(5, 8); order(4, 7);
    order(3, 6); order(1, 4); order(2, 5);
    order(4, 7); order(4, 2); order(6, 4);
    order(4, 2);
    return p[4];
}

void pullTowardMedian(const YccImage& ref, const std::vector<PixelAnalysis>& analysis, float deblock,
                      std::vector<float>& workY, std::vector<float>& copy) {
    const std::int32_t w = ref.width, h = ref.height;
    copy.assign(workY.begin(), workY.end());
    const std::vector<float>& c = copy;
    std::array<float, 9> values{};
    for (std::int32_t y = 1; y + 1 < h; ++y)
        for (std::int32_t x = 1; x + 1 < w; ++x) {
            const std::size_t i = ref.at(x, y);
            if (!ref.opaque[i]) continue;
            std::size_t count = 0;
            const std::size_t up = i - static_cast<std::size_t>(w), down = i + static_cast<std::size_t>(w);
            const std::uint8_t* o = ref.opaque.data();
            if (o[up - 1] & o[up] & o[up + 1] & o[i - 1] & o[i + 1] & o[down - 1] & o[down] & o[down + 1]) {
                // The usual case inside a figure: all nine, in the same row order.
                values = {c[up - 1], c[up], c[up + 1], c[i - 1], c[i], c[i + 1], c[down - 1], c[down], c[down + 1]};
                count = 9;
            } else {
                for (std::int32_t j = -1; j <= 1; ++j)
                    for (std::int32_t k = -1; k <= 1; ++k) {
                        const std::size_t n = ref.at(x + k, y + j);
                        if (ref.opaque[n]) values[count++] = c[n];
                    }
            }
            if (count < 5) continue;
            float median;
            if (count == 9) {
                median = medianOfNine(values);
            } else {
                const auto middle = values.begin() + static_cast<std::ptrdiff_t>(count / 2);
                std::nth_element(values.begin(), middle, values.begin() + static_cast<std::ptrdiff_t>(count));
                median = *middle;
            }
            const float d = median - c[i];
            const PixelAnalysis& a = analysis[i];
            workY[i] += (1.0f - 0.9f * a.texture) * (1.0f - ramp(std::fabs(d), 16.0f, 12.0f)) * 0.55f * d * deblock * a.interior;
        }
}

// Luma, Cb and Cr of one pixel after the final pass: chroma pulled toward the colour its luma
// predicts, fine detail gently sharpened.
struct FinalPixel {
    float luma;
    float cb;
    float cr;
};

struct FinalPass {
    const float* refY;
    const float* refCb;
    const float* refCr;
    const float* work;
    const PixelAnalysis* analysis;
    std::ptrdiff_t width;
    float chroma;
    float detail;

    // take(dx, dy) says whether the neighbour at that step counts (inside the image and opaque).
    // The neighbours are visited in reading order, and the sums must keep that order.
    template <typename Take>
    FinalPixel at(std::size_t i, Take&& take) const {
        const PixelAnalysis& a = analysis[i];
        float luma = work[i];
        const float cb = refCb[i], cr = refCr[i];
        float lumaWeights = 2.0f, lumaSum = 2.0f * luma;
        float chromaWeights = 2.0f, cbSum = 2.0f * cb, crSum = 2.0f * cr;
        float lo = refY[i], hi = refY[i];
        const float diagonal = 1.0f / 3.0f;
        const auto neighbour = [&](std::int32_t dx, std::int32_t dy, float shape) {
            if (!take(dx, dy)) return;
            const std::size_t n = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + dy * width + dx);
            lo = std::min(lo, refY[n]);
            hi = std::max(hi, refY[n]);
            const float closeness = std::max(0.0f, 1.0f - std::fabs(work[n] - luma) / 40.0f);
            const float wl = closeness * closeness * shape;
            const float wc = wl * std::max(0.0f, 1.0f - (std::fabs(refCr[n] - cr) + std::fabs(refCb[n] - cb)) / 96.0f);
            lumaWeights += wl;
            lumaSum += wl * work[n];
            chromaWeights += wc;
            cbSum += wc * refCb[n];
            crSum += wc * refCr[n];
        };
        neighbour(-1, -1, diagonal);
        neighbour(0, -1, 0.5f);
        neighbour(1, -1, diagonal);
        neighbour(-1, 0, 0.5f);
        neighbour(1, 0, 0.5f);
        neighbour(-1, 1, diagonal);
        neighbour(0, 1, 0.5f);
        neighbour(1, 1, diagonal);
        const float amount = clampTo(a.chromaNoise * 1.4f * chroma * (1.0f - 0.85f * a.texture) * (1.0f - a.chromaEdge) * a.interior,
                                     0.0f, 0.85f);
        const float targetCb = a.guidedCb * 0.65f + (cbSum / chromaWeights) * 0.35f;
        const float targetCr = a.guidedCr * 0.65f + (crSum / chromaWeights) * 0.35f;
        const float mix = (1.0f - a.chromaEdge) * 0.35f * a.blotch * (1.0f - a.texture);
        const float newCb = cb + amount * (targetCb + mix * (a.coarseCb - targetCb) - cb);
        const float newCr = cr + amount * (targetCr + mix * (a.coarseCr - targetCr) - cr);
        const float g = luma - lumaSum / lumaWeights;
        if (std::fabs(g) > 0.7f)
            luma = clampTo(luma + clampTo(g * detail * a.texture * a.lumaEdge * a.interior, -1.25f, 1.25f), lo, hi);
        return {luma, newCb, newCr};
    }
};

// Per pixel x = 1 … width − 2 of row y (1 … height − 2): whether its 3 × 3 neighbourhood is opaque.
void markSolidRow(const std::uint8_t* opaque, std::size_t first, std::int32_t width, std::uint8_t* solid) {
    const std::uint8_t* above = opaque + first - static_cast<std::size_t>(width);
    const std::uint8_t* middle = opaque + first;
    const std::uint8_t* below = opaque + first + static_cast<std::size_t>(width);
    for (std::int32_t x = 1; x + 1 < width; ++x)
        solid[x] = above[x - 1] & above[x] & above[x + 1] & middle[x - 1] & middle[x] & middle[x + 1] & below[x - 1] &
                   below[x] & below[x + 1];
}

struct SpatialBuffers {
    YccImage ref;
    std::vector<PixelAnalysis> analysis;
    std::vector<float> workY;
    std::vector<float> copy;
    std::vector<float> correction;
    std::vector<std::uint8_t> solid;
};

thread_local SpatialBuffers spatialBuffers;

// Planes for pictures much larger than a sprite are not worth keeping between restorations.
constexpr std::size_t keptPixels = 512 * 512;

} // namespace

std::vector<std::uint32_t> restoreSpatial(std::int32_t width, std::int32_t height,
                                          std::span<const std::uint32_t> pixels,
                                          std::span<const std::uint8_t> mask,
                                          const RestorationSettings& settings) {
    std::vector<std::uint32_t> result(pixels.begin(), pixels.end());
    if (!settings.enabled || (settings.deblock == 0 && settings.chroma == 0 && settings.detail == 0)) return result;

    SpatialBuffers& buffers = spatialBuffers;
    YccImage& ref = buffers.ref;
    convertImage(width, height, pixels, mask, ref);
    std::vector<PixelAnalysis>& analysis = buffers.analysis;
    analyzeFrame(ref, settings.multiscale, analysis);
    std::vector<float>& workY = buffers.workY;
    workY.assign(ref.y.begin(), ref.y.end()); // colour differences are never changed before the final pass

    const float deblock = static_cast<float>(settings.deblock) / 100.0f;
    const float chroma = static_cast<float>(settings.chroma) / 100.0f;
    const float detail = static_cast<float>(settings.detail) / 100.0f;
    if (settings.deblock > 0) {
        softenBlockEdges(ref, analysis, deblock, workY, buffers.correction);
        pullTowardMedian(ref, analysis, deblock, workY, buffers.copy);
    }

    const FinalPass pass{ref.y.data(), ref.cb.data(), ref.cr.data(), workY.data(), analysis.data(), width, chroma, detail};
    const float* refY = ref.y.data();
    const float* work = workY.data();
    const std::uint8_t* opaque = ref.opaque.data();
    buffers.solid.assign(static_cast<std::size_t>(width), 0);
    std::uint8_t* solid = buffers.solid.data();
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t first = ref.at(0, y);
        const bool innerRow = y > 0 && y + 1 < height && width > 2;
        if (innerRow) markSolidRow(opaque, first, width, solid);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t i = first + static_cast<std::size_t>(x);
            const PixelAnalysis& a = analysis[i];
            if (!opaque[i] || a.interior == 0.0f) continue;
            if (a.chromaNoise == 0.0f && a.texture == 0.0f && work[i] == refY[i]) continue;
            FinalPixel out;
            if (innerRow && x > 0 && x + 1 < width && solid[x]) {
                // Away from the border with all eight neighbours opaque: nothing to test.
                out = pass.at(i, [](std::int32_t, std::int32_t) { return true; });
            } else {
                out = pass.at(i, [&](std::int32_t dx, std::int32_t dy) {
                    return ref.inside(x + dx, y + dy) && opaque[ref.at(x + dx, y + dy)] != 0;
                });
            }
            result[i] = fromYcc(out.luma, out.cb, out.cr, pixels[i]);
        }
    }
    if (pixels.size() > keptPixels) buffers = SpatialBuffers{};
    return result;
}

} // namespace vorn::restoration
