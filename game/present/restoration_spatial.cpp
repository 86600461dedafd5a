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
                      std::vector<float>& workY) {
    const std::int32_t w = ref.width, h = ref.height;
    std::vector<float> correction(workY.size(), 0.0f);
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
                      std::vector<float>& workY) {
    const std::int32_t w = ref.width, h = ref.height;
    const std::vector<float> c = workY;
    std::array<float, 9> values{};
    for (std::int32_t y = 1; y + 1 < h; ++y)
        for (std::int32_t x = 1; x + 1 < w; ++x) {
            const std::size_t i = ref.at(x, y);
            if (!ref.opaque[i]) continue;
            std::size_t count = 0;
            for (std::int32_t j = -1; j <= 1; ++j)
                for (std::int32_t k = -1; k <= 1; ++k) {
                    const std::size_t n = ref.at(x + k, y + j);
                    if (ref.opaque[n]) values[count++] = c[n];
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

} // namespace

std::vector<std::uint32_t> restoreSpatial(std::int32_t width, std::int32_t height,
                                          std::span<const std::uint32_t> pixels,
                                          std::span<const std::uint8_t> mask,
                                          const RestorationSettings& settings) {
    std::vector<std::uint32_t> result(pixels.begin(), pixels.end());
    if (!settings.enabled || (settings.deblock == 0 && settings.chroma == 0 && settings.detail == 0)) return result;

    const YccImage ref = convertImage(width, height, pixels, mask);
    const std::vector<PixelAnalysis> analysis = analyzeFrame(ref, settings.multiscale);
    std::vector<float> workY = ref.y; // colour differences are never changed before the final pass

    const float deblock = static_cast<float>(settings.deblock) / 100.0f;
    const float chroma = static_cast<float>(settings.chroma) / 100.0f;
    const float detail = static_cast<float>(settings.detail) / 100.0f;
    if (settings.deblock > 0) {
        softenBlockEdges(ref, analysis, deblock, workY);
        pullTowardMedian(ref, analysis, deblock, workY);
    }

    const float diagonal = 1.0f / 3.0f;
    const float* refY = ref.y.data();
    const float* refCb = ref.cb.data();
    const float* refCr = ref.cr.data();
    const float* work = workY.data();
    const std::uint8_t* opaque = ref.opaque.data();
    const auto w = static_cast<std::ptrdiff_t>(width);
    for (std::int32_t y = 0; y < height; ++y)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t i = ref.at(x, y);
            const PixelAnalysis& a = analysis[i];
            if (!opaque[i] || a.interior == 0.0f) continue;
            float luma = work[i];
            if (a.chromaNoise == 0.0f && a.texture == 0.0f && luma == refY[i]) continue;
            const float cb = refCb[i], cr = refCr[i];
            float lumaWeights = 2.0f, lumaSum = 2.0f * luma;
            float chromaWeights = 2.0f, cbSum = 2.0f * cb, crSum = 2.0f * cr;
            float lo = refY[i], hi = refY[i];
            // The eight neighbours in reading order; the sums must keep that order.
            const bool left = x > 0, right = x + 1 < width, up = y > 0, down = y + 1 < height;
            const auto neighbour = [&](bool inside, std::ptrdiff_t offset, float shape) {
                if (!inside) return;
                const std::size_t n = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + offset);
                if (!opaque[n]) return;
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
            neighbour(up && left, -w - 1, diagonal);
            neighbour(up, -w, 0.5f);
            neighbour(up && right, -w + 1, diagonal);
            neighbour(left, -1, 0.5f);
            neighbour(right, 1, 0.5f);
            neighbour(down && left, w - 1, diagonal);
            neighbour(down, w, 0.5f);
            neighbour(down && right, w + 1, diagonal);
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
            result[i] = fromYcc(luma, newCb, newCr, pixels[i]);
        }
    return result;
}

} // namespace vorn::restoration
