#include "game/present/restoration_analysis.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::restoration {
namespace {

constexpr std::int32_t boxRadius = 2;
constexpr std::int32_t momentCount = 9; // 1, Y, Y², Cb, Cr, Cb², Cr², Y·Cb, Y·Cr
constexpr std::int32_t coefficientCount = 5;

// Running sum along one row of interleaved values: the window gains the value entering on the
// right before it loses the one leaving on the left. The channels run side by side, each in its
// own running sum, so their additions share vector lanes instead of waiting on one another.
// The sums are stored interleaved like the input, or (Planar) one plane per channel, plane c at
// out + c × width, so that the vertical pass and the per-pixel measures read them contiguously.
template <std::int32_t Channels, bool Planar>
void horizontalSums(const float* in, std::int32_t width, float* out) {
    const auto at = [](std::int32_t x) { return static_cast<std::size_t>(x) * Channels; };
    const auto store = [&](std::int32_t x, const std::array<float, Channels>& sum) {
        for (std::int32_t c = 0; c < Channels; ++c) {
            if constexpr (Planar)
                out[static_cast<std::size_t>(c) * width + x] = sum[c];
            else
                out[at(x) + c] = sum[c];
        }
    };
    // From x = 1 a value enters while x + boxRadius < width and one leaves once x > boxRadius.
    const std::int32_t enterEnd = std::max(1, width - boxRadius);
    const std::int32_t leaveFrom = boxRadius + 1;
    std::array<float, Channels> sum{};
    for (std::int32_t x = 0; x <= boxRadius && x < width; ++x)
        for (std::int32_t c = 0; c < Channels; ++c) sum[c] += in[at(x) + c];
    store(0, sum);
    std::int32_t x = 1;
    for (; x < width && x < leaveFrom; ++x) {
        if (x < enterEnd)
            for (std::int32_t c = 0; c < Channels; ++c) sum[c] += in[at(x + boxRadius) + c];
        store(x, sum);
    }
    for (; x < enterEnd; ++x) {
        for (std::int32_t c = 0; c < Channels; ++c) {
            sum[c] += in[at(x + boxRadius) + c];
            sum[c] -= in[at(x - boxRadius - 1) + c];
        }
        store(x, sum);
    }
    for (; x < width; ++x) {
        for (std::int32_t c = 0; c < Channels; ++c) sum[c] -= in[at(x - boxRadius - 1) + c];
        store(x, sum);
    }
}

// One step of the vertical running sums over a row of values (in either layout): the row
// entering below is added before the row leaving above is taken away, in 64-bit float, and the
// sums are stored as 32-bit float.
template <bool Enter, bool Leave>
void verticalStep(std::size_t count, const float* entering, const float* leaving, double* column, float* out) {
    for (std::size_t i = 0; i < count; ++i) {
        double v = column[i];
        if constexpr (Enter) v += static_cast<double>(entering[i]);
        if constexpr (Leave) v -= static_cast<double>(leaving[i]);
        column[i] = v;
        out[i] = static_cast<float>(v);
    }
}

struct BoxBuffers {
    std::vector<float> input;
    std::vector<float> ring;
    std::vector<double> column;
    std::vector<float> out;
};

// The 5 × 5 box sums, one output row at a time, so callers that use each row once need no
// whole-image buffer. rowSource(y, scratch) returns the width × Channels values of row y, either
// written into scratch or already held elsewhere; emitRow(y, sums) receives the sums of row y.
template <std::int32_t Channels, bool Planar, typename RowSource, typename EmitRow>
void streamBoxSums(std::int32_t width, std::int32_t height, BoxBuffers& buffers, RowSource&& rowSource,
                   EmitRow&& emitRow) {
    const std::size_t rowValues = static_cast<std::size_t>(width) * Channels;
    constexpr std::int32_t ringRows = 2 * boxRadius + 2;
    buffers.input.resize(rowValues);
    buffers.ring.resize(rowValues * ringRows);
    buffers.column.assign(rowValues, 0.0);
    buffers.out.resize(rowValues);
    float* ring = buffers.ring.data();
    double* column = buffers.column.data();
    float* out = buffers.out.data();
    const auto horizontal = [&](std::int32_t y) {
        float* sums = ring + static_cast<std::size_t>(y % ringRows) * rowValues;
        horizontalSums<Channels, Planar>(rowSource(y, buffers.input.data()), width, sums);
        return static_cast<const float*>(sums);
    };
    for (std::int32_t y = 0; y <= boxRadius && y < height; ++y) {
        const float* row = horizontal(y);
        for (std::size_t i = 0; i < rowValues; ++i) column[i] += static_cast<double>(row[i]);
    }
    for (std::int32_t y = 0; y < height; ++y) {
        const float* entering = y > 0 && y + boxRadius < height ? horizontal(y + boxRadius) : nullptr;
        const float* leaving =
            y > 0 && y - boxRadius - 1 >= 0 ? ring + static_cast<std::size_t>((y - boxRadius - 1) % ringRows) * rowValues : nullptr;
        if (entering && leaving)
            verticalStep<true, true>(rowValues, entering, leaving, column, out);
        else if (entering)
            verticalStep<true, false>(rowValues, entering, leaving, column, out);
        else if (leaving)
            verticalStep<false, true>(rowValues, entering, leaving, column, out);
        else
            verticalStep<false, false>(rowValues, entering, leaving, column, out);
        emitRow(y, static_cast<const float*>(out));
    }
}

void fillMoments(const YccImage& image, std::int32_t y, float* row) {
    const std::size_t first = image.at(0, y);
    const float* luma = image.y.data() + first;
    const float* cbRow = image.cb.data() + first;
    const float* crRow = image.cr.data() + first;
    const std::uint8_t* opaque = image.opaque.data() + first;
    for (std::int32_t x = 0; x < image.width; ++x) {
        float* m = row + static_cast<std::size_t>(x) * momentCount;
        if (!opaque[x]) {
            std::fill(m, m + momentCount, 0.0f);
            continue;
        }
        const float l = luma[x], cb = cbRow[x], cr = crRow[x];
        m[0] = 1.0f;
        m[1] = l;
        m[2] = l * l;
        m[3] = cb;
        m[4] = cr;
        m[5] = cb * cb;
        m[6] = cr * cr;
        m[7] = l * cb;
        m[8] = l * cr;
    }
}

// Interior distance: up to 3 steps from the nearest transparent pixel or image border.
void interiorDistances(const YccImage& image, std::vector<std::uint8_t>& d) {
    const std::int32_t w = image.width, h = image.height;
    d.assign(static_cast<std::size_t>(w) * h, 0);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x) {
            const std::size_t i = image.at(x, y);
            if (!image.opaque[i]) continue;
            std::int32_t v = std::min({3, x + 1, y + 1, w - x, h - y});
            if (x > 0) v = std::min(v, d[i - 1] + 1);
            if (y > 0) v = std::min(v, d[i - static_cast<std::size_t>(w)] + 1);
            d[i] = static_cast<std::uint8_t>(v);
        }
    for (std::int32_t y = h - 1; y >= 0; --y)
        for (std::int32_t x = w - 1; x >= 0; --x) {
            const std::size_t i = image.at(x, y);
            if (!image.opaque[i]) continue;
            std::int32_t v = d[i];
            if (x + 1 < w) v = std::min(v, d[i + 1] + 1);
            if (y + 1 < h) v = std::min(v, d[i + static_cast<std::size_t>(w)] + 1);
            d[i] = static_cast<std::uint8_t>(v);
        }
}

struct CoarseMeans {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> blocks; // the per-pixel moments summed over 2 × 2 blocks
    std::vector<float> means;  // their box sums divided by their count (at least 1), once per cell
};

// Where a pixel column (or row) samples the coarse cells: the two nearest cells, clamped to the
// coarse image, and the weight of the second. The same for every row, so worked out once.
struct CoarseTap {
    std::int32_t first = 0;
    std::int32_t second = 0;
    float t = 0.0f;
};

CoarseTap coarseTap(std::int32_t position, std::int32_t coarseSize) {
    const float f = (static_cast<float>(position) - 0.5f) * 0.5f;
    const float floored = std::floor(f);
    const auto i = static_cast<std::int32_t>(floored);
    return {std::clamp(i, 0, coarseSize - 1), std::clamp(i + 1, 0, coarseSize - 1), f - floored};
}

// Buffers kept from one restoration to the next: sprites are restored one after another on the
// window's thread, and allocating (and first touching) these planes for each would cost more
// than filling them.
struct AnalysisBuffers {
    BoxBuffers box;
    std::vector<float> moments;
    CoarseMeans coarse;
    std::vector<float> coefficients;
    std::vector<std::uint8_t> distance;
    std::vector<float> rows; // per-row measures, one plane per measure
    std::vector<std::uint8_t> clearTaps;
    std::vector<CoarseTap> columnTaps;
};

void coarseSums(const YccImage& image, AnalysisBuffers& buffers) {
    CoarseMeans& coarse = buffers.coarse;
    coarse.width = (image.width + 1) / 2;
    coarse.height = (image.height + 1) / 2;
    coarse.blocks.assign(static_cast<std::size_t>(coarse.width) * coarse.height * momentCount, 0.0f);
    buffers.moments.resize(static_cast<std::size_t>(image.width) * momentCount);
    float* row = buffers.moments.data();
    for (std::int32_t y = 0; y < image.height; ++y) {
        fillMoments(image, y, row);
        float* target = coarse.blocks.data() + static_cast<std::size_t>(y / 2) * coarse.width * momentCount;
        for (std::int32_t x = 0; x < image.width; ++x) {
            float* cell = target + static_cast<std::size_t>(x / 2) * momentCount;
            const float* moments = row + static_cast<std::size_t>(x) * momentCount;
            std::array<float, momentCount> sum;
            for (std::int32_t k = 0; k < momentCount; ++k) sum[k] = cell[k] + moments[k];
            std::copy(sum.begin(), sum.end(), cell);
        }
    }
    const std::size_t rowValues = static_cast<std::size_t>(coarse.width) * momentCount;
    coarse.means.resize(coarse.blocks.size());
    streamBoxSums<momentCount, false>(
        coarse.width, coarse.height, buffers.box,
        [&](std::int32_t y, float*) { return static_cast<const float*>(coarse.blocks.data() + y * rowValues); },
        [&](std::int32_t y, const float* sums) {
            float* means = coarse.means.data() + static_cast<std::size_t>(y) * rowValues;
            for (std::size_t cell = 0; cell < rowValues; cell += momentCount) {
                const float* s = sums + cell;
                float* mean = means + cell;
                const float count = std::max(s[0], 1.0f);
                mean[0] = count;
                for (std::int32_t k = 1; k < momentCount; ++k) mean[k] = s[k] / count;
            }
        });
}

#if defined(__SSE2__)
// std::max(a, b) and std::min(a, b) of four lanes: the operands in the order that picks
// exactly as they do, on ties and not-a-number alike.
inline __m128 maxLikeStd(__m128 a, __m128 b) { return _mm_max_ps(b, a); }
inline __m128 minLikeStd(__m128 a, __m128 b) { return _mm_min_ps(b, a); }

// ramp() of four lanes, the same operations in the same order.
inline __m128 rampOfFour(__m128 v, float from, float span) {
    const __m128 t = minLikeStd(maxLikeStd(_mm_div_ps(_mm_sub_ps(v, _mm_set1_ps(from)), _mm_set1_ps(span)), _mm_setzero_ps()),
                                _mm_set1_ps(1.0f));
    return _mm_mul_ps(_mm_mul_ps(t, t), _mm_sub_ps(_mm_set1_ps(3.0f), _mm_mul_ps(_mm_set1_ps(2.0f), t)));
}
#endif

// Coarse measures of one pixel from the four nearest coarse cells, bilinearly.
void sampleCoarse(const CoarseMeans& coarse, const CoarseTap& across, const CoarseTap& down, float luma, PixelAnalysis& a) {
    const float tx = across.t, ty = down.t;
    const std::array<std::int32_t, 4> tapX{across.first, across.second, across.first, across.second};
    const std::array<std::int32_t, 4> tapY{down.first, down.first, down.second, down.second};
    const std::array<float, 4> weight{(1.0f - tx) * (1.0f - ty), tx * (1.0f - ty), (1.0f - tx) * ty, tx * ty};
    std::array<float, momentCount> m{};
    for (std::int32_t t = 0; t < 4; ++t) {
        const float* mean = coarse.means.data() + (static_cast<std::size_t>(tapY[t]) * coarse.width + tapX[t]) * momentCount;
        for (std::int32_t k = 1; k < momentCount; ++k) m[k] += weight[t] * mean[k];
    }
    const float vYc = std::max(m[2] - m[1] * m[1], 0.0f);
    const float cBc = m[7] - m[3] * m[1];
    const float cRc = m[8] - m[4] * m[1];
    const float dC = vYc + 36.0f;
    a.coarseCb = cBc / dC * (luma - m[1]) + m[3];
    a.coarseCr = cRc / dC * (luma - m[1]) + m[4];
    const float vCc = std::max(m[5] - m[3] * m[3] + m[6] - m[4] * m[4] - (cRc * cRc + cBc * cBc) / dC, 0.0f);
    a.blotch = (1.0f - ramp(std::sqrt(vYc), 4.0f, 10.0f)) * ramp(std::sqrt(vCc), 2.0f, 7.0f);
}

// |v(+2) + v(+1) − v(−1) − v(−2)| × 0.5 along one direction (offset = one step in the plane).
inline float stepAcross(const float* v, std::size_t i, std::ptrdiff_t offset) {
    const std::ptrdiff_t c = static_cast<std::ptrdiff_t>(i);
    return std::fabs(v[c + 2 * offset] + v[c + offset] - v[c - offset] - v[c - 2 * offset]) * 0.5f;
}

// The edge measures below for a pixel whose sixteen taps all lie inside and are opaque.
void clearEdges(const YccImage& image, std::size_t i, PixelAnalysis& a) {
    const std::ptrdiff_t row = image.width;
    const float* luma = image.y.data();
    const float* cb = image.cb.data();
    const float* cr = image.cr.data();
    float gl = 0.0f, gc = 0.0f;
    const auto direction = [&](std::ptrdiff_t offset) {
        gl = std::max(gl, stepAcross(luma, i, offset));
        gc = std::max(gc, stepAcross(cb, i, offset) + stepAcross(cr, i, offset));
    };
    direction(1);
    direction(row);
    direction(row + 1);
    direction(1 - row);
    a.lumaEdge = ramp(gl, 4.0f, 20.0f);
    a.chromaEdge = ramp(gc, 8.0f, 20.0f);
}

#if defined(__SSE2__)
// clearEdges() of the four pixels i … i + 3 (all with their sixteen taps clear), one per lane,
// the same operations in the same order.
void clearEdgesOfFour(const YccImage& image, std::size_t i, std::array<float, 4>& lumaEdge,
                      std::array<float, 4>& chromaEdge) {
    const std::ptrdiff_t row = image.width;
    const auto c = static_cast<std::ptrdiff_t>(i);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 signBit = _mm_set1_ps(-0.0f);
    const auto step = [&](const float* v, std::ptrdiff_t offset) {
        const __m128 sum = _mm_sub_ps(_mm_sub_ps(_mm_add_ps(_mm_loadu_ps(v + c + 2 * offset), _mm_loadu_ps(v + c + offset)),
                                                 _mm_loadu_ps(v + c - offset)),
                                      _mm_loadu_ps(v + c - 2 * offset));
        return _mm_mul_ps(_mm_andnot_ps(signBit, sum), half);
    };
    __m128 gl = _mm_setzero_ps(), gc = _mm_setzero_ps();
    for (const std::ptrdiff_t offset : {std::ptrdiff_t{1}, row, row + 1, 1 - row}) {
        gl = maxLikeStd(gl, step(image.y.data(), offset));
        gc = maxLikeStd(gc, _mm_add_ps(step(image.cb.data(), offset), step(image.cr.data(), offset)));
    }
    _mm_storeu_ps(lumaEdge.data(), rampOfFour(gl, 4.0f, 20.0f));
    _mm_storeu_ps(chromaEdge.data(), rampOfFour(gc, 8.0f, 20.0f));
}
#endif

// Edge strength along the four directions: the largest luma and colour steps across the pixel.
// The general form, for pixels near the border or near transparent pixels.
void measureEdges(const YccImage& image, std::int32_t x, std::int32_t y, PixelAnalysis& a) {
    const std::int32_t w = image.width;
    const std::size_t centre = image.at(x, y);
    const float* luma = image.y.data();
    const float* cb = image.cb.data();
    const float* cr = image.cr.data();
    const std::uint8_t* opaque = image.opaque.data();
    // Taps at -2, -1, +1, +2 along each direction; a transparent tap stands in as the centre.
    const bool clear = x >= 2 && y >= 2 && x + 2 < w && y + 2 < image.height;
    float gl = 0.0f, gc = 0.0f;
    const auto direction = [&](std::int32_t ddx, std::int32_t ddy) {
        std::array<std::size_t, 4> at{}; // -2, -1, +1, +2
        constexpr std::array<std::int32_t, 4> steps{-2, -1, 1, 2};
        for (std::size_t s = 0; s < 4; ++s) {
            std::size_t i;
            if (clear) {
                const std::ptrdiff_t offset = static_cast<std::ptrdiff_t>(steps[s]) * (ddx + static_cast<std::ptrdiff_t>(ddy) * w);
                i = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(centre) + offset);
            } else {
                const std::int32_t px = std::clamp(x + steps[s] * ddx, 0, w - 1);
                const std::int32_t py = std::clamp(y + steps[s] * ddy, 0, image.height - 1);
                i = image.at(px, py);
            }
            at[s] = opaque[i] ? i : centre;
        }
        const auto step = [&](const float* v) { return std::fabs(v[at[3]] + v[at[2]] - v[at[1]] - v[at[0]]) * 0.5f; };
        gl = std::max(gl, step(luma));
        gc = std::max(gc, step(cb) + step(cr));
    };
    direction(1, 0);
    direction(0, 1);
    direction(1, 1);
    direction(1, -1);
    a.lumaEdge = ramp(gl, 4.0f, 20.0f);
    a.chromaEdge = ramp(gc, 8.0f, 20.0f);
}

// Per-row measures of the opaque pixels of a row, from the moment sums (one plane per moment).
enum RowPlane : std::int32_t { rowTexture, rowNoise, rowK1, rowK2, rowK3, rowK4, rowPlanes };
enum GuidedPlane : std::int32_t { guidedCbPlane, guidedCrPlane, guidedPlanes };


template <bool Multiscale>
void momentMeasures(std::int32_t w, const float* s, const std::uint8_t* opaque, float* rows) {
    const auto plane = [&](std::int32_t c) { return s + static_cast<std::size_t>(c) * w; };
    const float *s0 = plane(0), *s1 = plane(1), *s2 = plane(2), *s3 = plane(3), *s4 = plane(4), *s5 = plane(5),
                *s6 = plane(6), *s7 = plane(7), *s8 = plane(8);
    const auto out = [&](std::int32_t r) { return rows + static_cast<std::size_t>(r) * w; };
    float *texture = out(rowTexture), *noise = out(rowNoise), *k1 = out(rowK1), *k2 = out(rowK2), *k3 = out(rowK3),
          *k4 = out(rowK4);
    std::int32_t x = 0;
#if defined(__SSE2__)
    // Four pixels at a time, each lane exactly as the loop below: the measures of transparent
    // pixels are worked out too and never read (every value stays finite: the count is at
    // least 1 and the divisors at least 36). Most of the cost is the sixteen divisions.
    for (; x + 4 <= w; x += 4) {
        const auto load = [&](const float* p) { return _mm_loadu_ps(p + x); };
        const __m128 zero = _mm_setzero_ps();
        const __m128 n = maxLikeStd(load(s0), _mm_set1_ps(1.0f));
        const __m128 mY = _mm_div_ps(load(s1), n), mCb = _mm_div_ps(load(s3), n), mCr = _mm_div_ps(load(s4), n);
        const __m128 vY = maxLikeStd(_mm_sub_ps(_mm_div_ps(load(s2), n), _mm_mul_ps(mY, mY)), zero);
        const __m128 d = _mm_add_ps(vY, _mm_set1_ps(36.0f));
        const __m128 cB = _mm_sub_ps(_mm_div_ps(load(s7), n), _mm_mul_ps(mCb, mY));
        const __m128 cR = _mm_sub_ps(_mm_div_ps(load(s8), n), _mm_mul_ps(mCr, mY));
        _mm_storeu_ps(k1 + x, _mm_div_ps(cB, d));
        _mm_storeu_ps(k2 + x, _mm_sub_ps(mCb, _mm_mul_ps(_mm_div_ps(cB, d), mY)));
        _mm_storeu_ps(k3 + x, _mm_div_ps(cR, d));
        _mm_storeu_ps(k4 + x, _mm_sub_ps(mCr, _mm_mul_ps(_mm_div_ps(cR, d), mY)));
        _mm_storeu_ps(texture + x, rampOfFour(_mm_sqrt_ps(vY), 6.0f, 20.0f));
        __m128 vC = _mm_add_ps(maxLikeStd(_mm_sub_ps(_mm_div_ps(load(s5), n), _mm_mul_ps(mCb, mCb)), zero),
                               maxLikeStd(_mm_sub_ps(_mm_div_ps(load(s6), n), _mm_mul_ps(mCr, mCr)), zero));
        if constexpr (Multiscale)
            vC = maxLikeStd(_mm_sub_ps(vC, _mm_div_ps(_mm_add_ps(_mm_mul_ps(cB, cB), _mm_mul_ps(cR, cR)), d)), zero);
        _mm_storeu_ps(noise + x, rampOfFour(_mm_sqrt_ps(vC), 0.8f, 6.2f));
    }
#endif
    for (; x < w; ++x) {
        if (!opaque[x]) continue;
        const float n = std::max(s0[x], 1.0f);
        const float mY = s1[x] / n, mCb = s3[x] / n, mCr = s4[x] / n;
        const float vY = std::max(s2[x] / n - mY * mY, 0.0f);
        const float d = vY + 36.0f;
        const float cB = s7[x] / n - mCb * mY;
        const float cR = s8[x] / n - mCr * mY;
        k1[x] = cB / d;
        k2[x] = mCb - (cB / d) * mY;
        k3[x] = cR / d;
        k4[x] = mCr - (cR / d) * mY;
        texture[x] = ramp(std::sqrt(vY), 6.0f, 20.0f);
        float vC = std::max(s5[x] / n - mCb * mCb, 0.0f) + std::max(s6[x] / n - mCr * mCr, 0.0f);
        if constexpr (Multiscale) vC = std::max(vC - (cB * cB + cR * cR) / d, 0.0f);
        noise[x] = ramp(std::sqrt(vC), 0.8f, 6.2f);
    }
}

// Guided colour of every pixel of row y, from the coefficient sums (one plane per coefficient).
void guidedMeasures(const YccImage& ref, std::int32_t y, const float* k, float* rows) {
    const std::int32_t w = ref.width;
    const std::size_t first = ref.at(0, y);
    const float* luma = ref.y.data() + first;
    const auto plane = [&](std::int32_t c) { return k + static_cast<std::size_t>(c) * w; };
    const float *k0 = plane(0), *k1 = plane(1), *k2 = plane(2), *k3 = plane(3), *k4 = plane(4);
    const auto out = [&](std::int32_t r) { return rows + static_cast<std::size_t>(r) * w; };
    float *guidedCb = out(guidedCbPlane), *guidedCr = out(guidedCrPlane);
    for (std::int32_t x = 0; x < w; ++x) {
        const float n = std::max(k0[x], 1.0f);
        guidedCb[x] = (luma[x] * k1[x] + k2[x]) / n;
        guidedCr[x] = (luma[x] * k3[x] + k4[x]) / n;
    }
}

// Per pixel of row y (2 … height − 3): whether all sixteen edge taps are opaque.
void markClearTaps(const YccImage& ref, std::int32_t y, std::uint8_t* clear) {
    const std::int32_t w = ref.width;
    const std::ptrdiff_t row = w;
    const std::uint8_t* o = ref.opaque.data() + ref.at(0, y);
    for (std::int32_t x = 2; x + 2 < w; ++x) {
        std::uint8_t all = 1;
        for (const std::ptrdiff_t offset : {std::ptrdiff_t{1}, row, row + 1, 1 - row})
            all &= o[x + 2 * offset] & o[x + offset] & o[x - offset] & o[x - 2 * offset];
        clear[x] = all;
    }
}

thread_local AnalysisBuffers analysisBuffers;


} // namespace

void analyzeFrame(const YccImage& ref, bool multiscale, std::vector<PixelAnalysis>& analysis) {
    const std::int32_t w = ref.width, h = ref.height;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    AnalysisBuffers& buffers = analysisBuffers;
    analysis.resize(count);

    if (multiscale) {
        coarseSums(ref, buffers);
        buffers.columnTaps.resize(static_cast<std::size_t>(w));
        for (std::int32_t x = 0; x < w; ++x) buffers.columnTaps[static_cast<std::size_t>(x)] = coarseTap(x, buffers.coarse.width);
    }

    // Per pixel: local statistics from the moment sums, the coefficients of the luma-to-colour
    // fit, and (multiscale) the coarse measures. Transparent pixels keep zero coefficients.
    buffers.coefficients.resize(count * coefficientCount);
    buffers.rows.resize(static_cast<std::size_t>(w) * std::max<std::int32_t>(rowPlanes, guidedPlanes));
    float* rows = buffers.rows.data();
    streamBoxSums<momentCount, true>(
        w, h, buffers.box,
        [&](std::int32_t y, float* scratch) {
            fillMoments(ref, y, scratch);
            return static_cast<const float*>(scratch);
        },
        [&](std::int32_t y, const float* sums) {
            const std::uint8_t* opaqueRow = ref.opaque.data() + ref.at(0, y);
            const CoarseTap rowTap = multiscale ? coarseTap(y, buffers.coarse.height) : CoarseTap{};
            if (multiscale)
                momentMeasures<true>(w, sums, opaqueRow, rows);
            else
                momentMeasures<false>(w, sums, opaqueRow, rows);
            const auto measure = [&](std::int32_t r, std::int32_t x) { return rows[static_cast<std::size_t>(r) * w + x]; };
            for (std::int32_t x = 0; x < w; ++x) {
                const std::size_t i = ref.at(x, y);
                PixelAnalysis& a = analysis[i];
                a = PixelAnalysis{};
                float* k = buffers.coefficients.data() + i * coefficientCount;
                if (!ref.opaque[i]) {
                    std::fill(k, k + coefficientCount, 0.0f);
                    continue;
                }
                k[0] = 1.0f;
                k[1] = measure(rowK1, x);
                k[2] = measure(rowK2, x);
                k[3] = measure(rowK3, x);
                k[4] = measure(rowK4, x);
                a.texture = measure(rowTexture, x);
                a.chromaNoise = measure(rowNoise, x);
                if (multiscale) sampleCoarse(buffers.coarse, buffers.columnTaps[static_cast<std::size_t>(x)], rowTap, ref.y[i], a);
            }
        });

    interiorDistances(ref, buffers.distance);
    for (std::size_t i = 0; i < count; ++i)
        if (ref.opaque[i]) analysis[i].interior = smoothstep(clamp01((static_cast<float>(buffers.distance[i]) - 1.0f) * 0.5f));

    buffers.clearTaps.assign(static_cast<std::size_t>(w), 0);
    std::uint8_t* clearTaps = buffers.clearTaps.data();
    const std::size_t rowCoefficients = static_cast<std::size_t>(w) * coefficientCount;
    streamBoxSums<coefficientCount, true>(
        w, h, buffers.box,
        [&](std::int32_t y, float*) { return static_cast<const float*>(buffers.coefficients.data() + static_cast<std::size_t>(y) * rowCoefficients); },
        [&](std::int32_t y, const float* sums) {
            const bool edgesClear = y >= 2 && y + 2 < h && w >= 5;
            if (edgesClear) markClearTaps(ref, y, clearTaps);
            guidedMeasures(ref, y, sums, rows);
            const auto measure = [&](std::int32_t r, std::int32_t x) { return rows[static_cast<std::size_t>(r) * w + x]; };
            // The edge measures of the pixel at x, when it has any: from `clear` (the sixteen
            // taps clear, worked out four at a time) or measured on their own.
            const auto pixel = [&](std::int32_t x, const float* clearLuma, const float* clearChroma) {
                const std::size_t i = ref.at(x, y);
                if (!ref.opaque[i]) return;
                PixelAnalysis& a = analysis[i];
                if (a.chromaNoise == 0.0f && a.texture == 0.0f) {
                    a.guidedCb = ref.cb[i];
                    a.guidedCr = ref.cr[i];
                    return;
                }
                a.guidedCb = measure(guidedCbPlane, x);
                a.guidedCr = measure(guidedCrPlane, x);
                if (clearLuma != nullptr) {
                    a.lumaEdge = *clearLuma;
                    a.chromaEdge = *clearChroma;
                } else if (edgesClear && x >= 2 && x + 2 < w && clearTaps[x]) {
                    clearEdges(ref, i, a);
                } else {
                    measureEdges(ref, x, y, a);
                }
            };
            std::int32_t x = 0;
#if defined(__SSE2__)
            if (edgesClear) {
                for (; x < 2; ++x) pixel(x, nullptr, nullptr);
                while (x + 6 <= w) {
                    if (!(clearTaps[x] & clearTaps[x + 1] & clearTaps[x + 2] & clearTaps[x + 3])) {
                        pixel(x++, nullptr, nullptr);
                        continue;
                    }
                    std::array<float, 4> lumaEdge, chromaEdge;
                    clearEdgesOfFour(ref, ref.at(x, y), lumaEdge, chromaEdge);
                    for (std::size_t k = 0; k < 4; ++k) pixel(x + static_cast<std::int32_t>(k), &lumaEdge[k], &chromaEdge[k]);
                    x += 4;
                }
            }
#endif
            for (; x < w; ++x) pixel(x, nullptr, nullptr);
        });

    if (count > keptPlanePixels) buffers = AnalysisBuffers{};
}

std::vector<PixelAnalysis> analyzeFrame(const YccImage& ref, bool multiscale) {
    std::vector<PixelAnalysis> analysis;
    analyzeFrame(ref, multiscale, analysis);
    return analysis;
}

} // namespace vorn::restoration
