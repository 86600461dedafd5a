/*
 * Cleans up a single frame: softens steps at block boundaries, pulls stray luma toward the local
 * median, then calms colour noise and sharpens detail. restoreSpatial() converts and analyses the
 * frame, and the two deblocking passes edit a copy of the luma, workY, while the reference planes
 * stay as converted. FinalPass then gathers weighted sums around each pixel and finish() turns
 * them into the new colour. The SSE2 path must give the same bits as the scalar one. Work planes
 * are kept per thread and refilled on each run.
 */
#include "game/present/restoration_spatial.hpp"

#include "game/present/restoration_analysis.hpp"
#include "game/present/restoration_colour.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::restoration {
namespace {

// One candidate block boundary between pixels a (before) and b (after), with the pixels
// one further out on each side. Returns the luma correction moved from b to a.
float blockEdgeCorrection(const YccImage& ref, const std::vector<PixelAnalysis>& analysis, std::size_t before2,
                          std::size_t before, std::size_t after, std::size_t after2, float deblock) {
    const float d = ref.y[after] - ref.y[before];
    const float size = std::fabs(d);
    // Steps below 1.5 are too faint to treat, and those above 24 are taken for real edges of the
    // picture.
    if (size < 1.5f || size > 24.0f) return 0.0f;
    // The larger luma change just beside the boundary. The step has to stand out from it: a step
    // of 6 passes with m = 2 (6 > 5) but not with m = 3 (6 < 7).
    const float m = std::max(std::fabs(ref.y[before] - ref.y[before2]), std::fabs(ref.y[after] - ref.y[after2]));
    if (m > 6.0f || !(size > 2.0f * m + 1.0f)) return 0.0f;
    if (std::fabs(ref.cb[after] - ref.cb[before]) + std::fabs(ref.cr[after] - ref.cr[before]) > 20.0f) return 0.0f;
    // Each factor fades the correction out: texture, uneven sides, large steps, closeness to the
    // figure's border. In a flat interior at full strength, d = 6 gives 0.3 × 6 = 1.8; the caller
    // raises one side and lowers the other by that, so the step shrinks from 6 to 2.4.
    return (1.0f - 0.75f * std::max(analysis[before].texture, analysis[after].texture)) *
           (1.0f - smoothstep(clamp01((m - 2.0f) * 0.25f))) * (1.0f - ramp(size, 14.0f, 10.0f)) *
           clampTo(0.3f * d, -3.0f, 3.0f) * deblock * std::min(analysis[before].interior, analysis[after].interior);
}

void softenBlockEdges(const YccImage& ref, const std::vector<PixelAnalysis>& analysis, float deblock,
                      std::vector<float>& workY, std::vector<float>& correction) {
    const std::int32_t w = ref.width, h = ref.height;
    // Corrections are collected here and added at the end. Every boundary is thus judged on the
    // unchanged reference luma, not on a neighbouring result.
    correction.assign(workY.size(), 0.0f);
    const auto apply = [&](std::size_t b2, std::size_t b1, std::size_t a1, std::size_t a2) {
        if (!(ref.opaque[b2] && ref.opaque[b1] && ref.opaque[a1] && ref.opaque[a2])) return;
        const float e = blockEdgeCorrection(ref, analysis, b2, b1, a1, a2, deblock);
        // Equal and opposite amounts, so the pair's mean luma is kept until the final limit.
        correction[b1] += e;
        correction[a1] -= e;
    };
    // Boundaries are tried every eight pixels. The first one, at 8, reads columns 6 to 9 and so
    // needs a width of at least 10.
    if (w >= 10)
        for (std::int32_t y = 0; y < h; ++y)
            for (std::int32_t x = 8; x + 1 < w; x += 8)
                apply(ref.at(x - 2, y), ref.at(x - 1, y), ref.at(x, y), ref.at(x + 1, y));
    if (h >= 10)
        for (std::int32_t y = 8; y + 1 < h; y += 8)
            for (std::int32_t x = 0; x < w; ++x)
                apply(ref.at(x, y - 2), ref.at(x, y - 1), ref.at(x, y), ref.at(x, y + 1));
    // A pixel at a block corner can collect up to 3 from a vertical and 3 from a horizontal
    // boundary; together they may still move it by no more than 3.
    for (std::size_t i = 0; i < workY.size(); ++i) workY[i] += clampTo(correction[i], -3.0f, 3.0f);
}

// The middle of nine values by a fixed exchange network: the same value a sort would put in
// the middle, without the branches of a general selection.
float medianOfNine(std::array<float, 9>& p) {
    // Leaves the smaller value in slot a and the larger in slot b, so order(4, 2) puts the smaller
    // one in slot 4.
    const auto order = [&](std::size_t a, std::size_t b) {
        const float lo = std::min(p[a], p[b]), hi = std::max(p[a], p[b]);
        p[a] = lo;
        p[b] = hi;
    };
    // These three rows sort each group of three: slots 0–2, 3–5 and 6–8.
    order(1, 2); order(4, 5); order(7, 8);
    order(0, 1); order(3, 4); order(6, 7);
    order(1, 2); order(4, 5); order(7, 8);
    // From here slot 6 receives the largest of the three minimums, slot 4 the median of the
    // middles and slot 2 the smallest of the maximums. The median of those three is the median of
    // all nine. The other slots do not end up sorted.
    order(0, 3); order(5, 8); order(4, 7);
    order(3, 6); order(1, 4); order(2, 5);
    order(4, 7); order(4, 2); order(6, 4);
    order(4, 2);
    return p[4];
}

void pullTowardMedian(const YccImage& ref, const std::vector<PixelAnalysis>& analysis, float deblock,
                      std::vector<float>& workY, std::vector<float>& copy) {
    const std::int32_t w = ref.width, h = ref.height;
    // Medians are read from this copy, so a pixel already pulled does not influence the next one.
    // It holds the luma as softenBlockEdges() left it.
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
            // With fewer than five opaque pixels, the centre included, the median says too little
            // and the pixel stays.
            if (count < 5) continue;
            float median;
            if (count == 9) {
                median = medianOfNine(values);
            } else {
                // For an even count this takes the upper of the two middle values: index 4 of 8.
                const auto middle = values.begin() + static_cast<std::ptrdiff_t>(count / 2);
                std::nth_element(values.begin(), middle, values.begin() + static_cast<std::ptrdiff_t>(count));
                median = *middle;
            }
            const float d = median - c[i];
            const PixelAnalysis& a = analysis[i];
            // In a flat interior at full strength, a difference of 8 moves the pixel by 0.55 × 8 =
            // 4.4. The pull fades from a difference of 16 and is gone at 28, which spares strong
            // features; full texture leaves a tenth of it.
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

// The neighbourhood sums of one pixel that the final pass divides and mixes.
struct NeighbourSums {
    // Both weight totals start at 2 for the pixel itself, so finish() can divide by them even when
    // no neighbour counts.
    float lumaWeights;
    float lumaSum;
    float chromaWeights;
    float cbSum;
    float crSum;
    // Lowest and highest reference luma among the pixel and its counted neighbours; the limits for
    // sharpening.
    float lo;
    float hi;
};

// Borrows the planes, which must stay in place and unresized while the pass is in use. `work` is
// the deblocked luma; the ref planes are the frame as converted. `width` is signed because steps
// to the row above are negative.
struct FinalPass {
    const float* refY;
    const float* refCb;
    const float* refCr;
    const float* work;
    const PixelAnalysis* analysis;
    std::ptrdiff_t width;
    float chroma;
    float detail;

    static constexpr float diagonal = 1.0f / 3.0f;

    // The eight neighbours in reading order, each with the weight of its direction.
    template <typename Visit> static void visitNeighbours(Visit&& visit) {
        visit(-1, -1, diagonal);
        visit(0, -1, 0.5f);
        visit(1, -1, diagonal);
        visit(-1, 0, 0.5f);
        visit(1, 0, 0.5f);
        visit(-1, 1, diagonal);
        visit(0, 1, 0.5f);
        visit(1, 1, diagonal);
    }

    // take(dx, dy) says whether the neighbour at that step counts (inside the image and opaque).
    // The neighbours are visited in reading order, and the sums must keep that order.
    template <typename Take>
    NeighbourSums sums(std::size_t i, Take&& take) const {
        const float luma = work[i];
        const float cb = refCb[i], cr = refCr[i];
        NeighbourSums s{2.0f, 2.0f * luma, 2.0f, 2.0f * cb, 2.0f * cr, refY[i], refY[i]};
        const auto neighbour = [&](std::int32_t dx, std::int32_t dy, float shape) {
            if (!take(dx, dy)) return;
            // The step is added as a signed number: at width 100, the upper left neighbour lies at
            // i − 101.
            const std::size_t n = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + dy * width + dx);
            s.lo = std::min(s.lo, refY[n]);
            s.hi = std::max(s.hi, refY[n]);
            // Falls to 0 at a luma difference of 40, which keeps the average from reaching across
            // edges. A difference of 10 gives 0.75, squared 0.5625, and for a side neighbour a
            // weight of 0.28125.
            const float closeness = std::max(0.0f, 1.0f - std::fabs(work[n] - luma) / 40.0f);
            const float wl = closeness * closeness * shape;
            // Colour must match as well: this weight reaches 0 once the two colour differences are
            // 96 apart in total.
            const float wc = wl * std::max(0.0f, 1.0f - (std::fabs(refCr[n] - cr) + std::fabs(refCb[n] - cb)) / 96.0f);
            s.lumaWeights += wl;
            s.lumaSum += wl * work[n];
            s.chromaWeights += wc;
            s.cbSum += wc * refCb[n];
            s.crSum += wc * refCr[n];
        };
        visitNeighbours(neighbour);
        return s;
    }

#if defined(__SSE2__)
    // sums() of the four pixels i … i + 3, every one with all eight neighbours counted, one
    // pixel per lane. Each lane does the same operations in the same order as sums(), and the
    // vector instructions round exactly as the scalar ones, so the results are the same bits.
    // The minimum and maximum take their operands in the order that picks as std::min and
    // std::max do when the two are equal.
    void sumsOfFour(std::size_t i, std::array<NeighbourSums, 4>& out) const {
        const __m128 signBit = _mm_set1_ps(-0.0f);
        const auto absolute = [&](__m128 v) { return _mm_andnot_ps(signBit, v); };
        const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
        const __m128 forty = _mm_set1_ps(40.0f), ninetySix = _mm_set1_ps(96.0f);
        // Unaligned loads, since i can be any column. Neighbour loads reach from column x − 1 to x
        // + 4, so the caller has to keep all of these inside the row.
        const __m128 luma = _mm_loadu_ps(work + i);
        const __m128 cb = _mm_loadu_ps(refCb + i), cr = _mm_loadu_ps(refCr + i);
        __m128 lumaWeights = two, lumaSum = _mm_mul_ps(two, luma);
        __m128 chromaWeights = two, cbSum = _mm_mul_ps(two, cb), crSum = _mm_mul_ps(two, cr);
        __m128 lo = _mm_loadu_ps(refY + i), hi = lo;
        const auto neighbour = [&](std::int32_t dx, std::int32_t dy, float shapeValue) {
            const std::size_t n = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) + dy * width + dx);
            const __m128 shape = _mm_set1_ps(shapeValue);
            const __m128 y = _mm_loadu_ps(refY + n), w = _mm_loadu_ps(work + n);
            const __m128 nCb = _mm_loadu_ps(refCb + n), nCr = _mm_loadu_ps(refCr + n);
            lo = _mm_min_ps(y, lo);
            hi = _mm_max_ps(y, hi);
            const __m128 closeness = _mm_max_ps(_mm_sub_ps(one, _mm_div_ps(absolute(_mm_sub_ps(w, luma)), forty)), zero);
            const __m128 wl = _mm_mul_ps(_mm_mul_ps(closeness, closeness), shape);
            const __m128 apart = _mm_add_ps(absolute(_mm_sub_ps(nCr, cr)), absolute(_mm_sub_ps(nCb, cb)));
            const __m128 wc = _mm_mul_ps(wl, _mm_max_ps(_mm_sub_ps(one, _mm_div_ps(apart, ninetySix)), zero));
            lumaWeights = _mm_add_ps(lumaWeights, wl);
            lumaSum = _mm_add_ps(lumaSum, _mm_mul_ps(wl, w));
            chromaWeights = _mm_add_ps(chromaWeights, wc);
            cbSum = _mm_add_ps(cbSum, _mm_mul_ps(wc, nCb));
            crSum = _mm_add_ps(crSum, _mm_mul_ps(wc, nCr));
        };
        visitNeighbours(neighbour);
        // Turns seven vectors of four pixels into four sets of seven sums. The order of `planes`
        // must match the field order of NeighbourSums.
        std::array<std::array<float, 4>, 7> lanes;
        const __m128 planes[7] = {lumaWeights, lumaSum, chromaWeights, cbSum, crSum, lo, hi};
        for (std::size_t p = 0; p < 7; ++p) _mm_storeu_ps(lanes[p].data(), planes[p]);
        for (std::size_t k = 0; k < 4; ++k)
            out[k] = {lanes[0][k], lanes[1][k], lanes[2][k], lanes[3][k], lanes[4][k], lanes[5][k], lanes[6][k]};
    }
#endif

    FinalPixel finish(std::size_t i, const NeighbourSums& s) const {
        const PixelAnalysis& a = analysis[i];
        float luma = work[i];
        const float cb = refCb[i], cr = refCr[i];
        // Strength of the colour pull, capped at 0.85 so that some of the pixel's own colour
        // remains. Noise 0.5 at full chroma, with no texture or edge and full interior, gives 0.7.
        const float amount = clampTo(a.chromaNoise * 1.4f * chroma * (1.0f - 0.85f * a.texture) * (1.0f - a.chromaEdge) * a.interior,
                                     0.0f, 0.85f);
        // The target is 65 % the colour predicted from luma and 35 % the weighted neighbour
        // average.
        const float targetCb = a.guidedCb * 0.65f + (s.cbSum / s.chromaWeights) * 0.35f;
        const float targetCr = a.guidedCr * 0.65f + (s.crSum / s.chromaWeights) * 0.35f;
        // Blotchy, smooth places lean up to 35 % further toward the coarse colour.
        const float mix = (1.0f - a.chromaEdge) * 0.35f * a.blotch * (1.0f - a.texture);
        const float newCb = cb + amount * (targetCb + mix * (a.coarseCb - targetCb) - cb);
        const float newCr = cr + amount * (targetCr + mix * (a.coarseCr - targetCr) - cr);
        // How far the pixel stands out from its weighted surroundings; 0.7 or less is left alone.
        // With g = 4, detail 0.35 and the other factors at 1, the boost of 1.4 is cut to 1.25. The
        // result is then held between lo and hi, so sharpening cannot overshoot the neighbourhood.
        const float g = luma - s.lumaSum / s.lumaWeights;
        if (std::fabs(g) > 0.7f)
            luma = clampTo(luma + clampTo(g * detail * a.texture * a.lumaEdge * a.interior, -1.25f, 1.25f), s.lo, s.hi);
        return {luma, newCb, newCr};
    }
};

// Work space kept between calls to avoid allocating it again; each plane is refilled before it is
// read. `solid` holds the marks of a single row, not of the whole image.
struct SpatialBuffers {
    YccImage ref;
    std::vector<PixelAnalysis> analysis;
    std::vector<float> workY;
    std::vector<float> copy;
    std::vector<float> correction;
    std::vector<std::uint8_t> solid;
};

// One set per thread, so restorations on different threads need no lock.
thread_local SpatialBuffers spatialBuffers;


} // namespace

std::vector<std::uint32_t> restoreSpatial(std::int32_t width, std::int32_t height,
                                          std::span<const std::uint32_t> pixels,
                                          std::span<const std::uint8_t> mask,
                                          const RestorationSettings& settings) {
    // Starting from a copy means that skipped pixels keep their exact original bits.
    std::vector<std::uint32_t> result(pixels.begin(), pixels.end());
    if (!settings.enabled || (settings.deblock == 0 && settings.chroma == 0 && settings.detail == 0)) return result;

    SpatialBuffers& buffers = spatialBuffers;
    YccImage& ref = buffers.ref;
    // The order is fixed: the analysis reads the converted planes, and both deblocking passes read
    // the analysis.
    convertImage(width, height, pixels, mask, ref);
    std::vector<PixelAnalysis>& analysis = buffers.analysis;
    analyzeFrame(ref, settings.multiscale, analysis);
    std::vector<float>& workY = buffers.workY;
    workY.assign(ref.y.begin(), ref.y.end()); // colour differences are never changed before the final pass

    const float deblock = static_cast<float>(settings.deblock) / 100.0f;
    const float chroma = static_cast<float>(settings.chroma) / 100.0f;
    const float detail = static_cast<float>(settings.detail) / 100.0f;
    // The median pass comes second and works on luma whose block steps are already softened.
    if (settings.deblock > 0) {
        softenBlockEdges(ref, analysis, deblock, workY, buffers.correction);
        pullTowardMedian(ref, analysis, deblock, workY, buffers.copy);
    }

    // Built only once all planes have their final size, because it keeps raw pointers into them.
    const FinalPass pass{ref.y.data(), ref.cb.data(), ref.cr.data(), workY.data(), analysis.data(), width, chroma, detail};
    const float* refY = ref.y.data();
    const float* work = workY.data();
    const std::uint8_t* opaque = ref.opaque.data();
    // Zeroes the first and last column, which markSolidRow() does not write.
    buffers.solid.assign(static_cast<std::size_t>(width), 0);
    std::uint8_t* solid = buffers.solid.data();
    // Whether the pixel is left as it is: transparent, at the border of a figure, or with
    // nothing to smooth, pull or sharpen.
    const auto unchanged = [&](std::size_t i) {
        const PixelAnalysis& a = analysis[i];
        if (!opaque[i] || a.interior == 0.0f) return true;
        // Here finish() would find no colour pull and no sharpening, so the pixel is spared the
        // rounding of a trip through luma and back.
        return a.chromaNoise == 0.0f && a.texture == 0.0f && work[i] == refY[i];
    };
    const auto write = [&](std::size_t i, const NeighbourSums& sums) {
        const FinalPixel out = pass.finish(i, sums);
        // The top byte is taken from the original pixel.
        result[i] = fromYcc(out.luma, out.cb, out.cr, pixels[i]);
    };
    for (std::int32_t y = 0; y < height; ++y) {
        const std::size_t first = ref.at(0, y);
        // Rows with a neighbour row on both sides. On other rows `solid` may be zero or left from
        // the row before, so each use of it tests innerRow first.
        const bool innerRow = y > 0 && y + 1 < height && width > 2;
        if (innerRow) markSolidRow(opaque, first, width, solid);
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t i = first + static_cast<std::size_t>(x);
#if defined(__SSE2__)
            // Four pixels side by side away from the border, all eight neighbours of each opaque.
            if (innerRow && x > 0 && x + 4 < width && (solid[x] & solid[x + 1] & solid[x + 2] & solid[x + 3])) {
                std::array<bool, 4> changes{};
                for (std::size_t k = 0; k < 4; ++k) changes[k] = !unchanged(i + k);
                // The sums are made for all four pixels as soon as one needs them, but only the
                // pixels that change are written.
                if (changes[0] || changes[1] || changes[2] || changes[3]) {
                    std::array<NeighbourSums, 4> four;
                    pass.sumsOfFour(i, four);
                    for (std::size_t k = 0; k < 4; ++k)
                        if (changes[k]) write(i + k, four[k]);
                }
                // Together with the loop's own ++x this moves on four pixels: from 1 to 5.
                x += 3;
                continue;
            }
#endif
            if (unchanged(i)) continue;
            if (innerRow && x > 0 && x + 1 < width && solid[x]) {
                // Away from the border with all eight neighbours opaque: nothing to test.
                write(i, pass.sums(i, [](std::int32_t, std::int32_t) { return true; }));
            } else {
                write(i, pass.sums(i, [&](std::int32_t dx, std::int32_t dy) {
                    return ref.inside(x + dx, y + dy) && opaque[ref.at(x + dx, y + dy)] != 0;
                }));
            }
        }
    }
    // Frees the planes after a large picture. This has to stay last, because `ref`, `work` and
    // `solid` point into them; `result` is separate.
    if (pixels.size() > keptPlanePixels) buffers = SpatialBuffers{};
    return result;
}

} // namespace vorn::restoration
