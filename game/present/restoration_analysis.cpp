#include "game/present/restoration_analysis.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace vorn::restoration {
namespace {

constexpr std::int32_t boxRadius = 2;
constexpr std::int32_t momentCount = 9; // 1, Y, Y², Cb, Cr, Cb², Cr², Y·Cb, Y·Cr
constexpr std::int32_t coefficientCount = 5;
constexpr std::size_t maxBoxChannels = 16;

// Running sum along one row of interleaved values: the window gains the value entering on the
// right before it loses the one leaving on the left. Up to maxBoxChannels channels run side by
// side, each in its own running sum, so their additions overlap instead of waiting on one another.
void horizontalSums(const float* row, std::int32_t width, std::int32_t channels, float* out) {
    const auto stride = static_cast<std::size_t>(channels);
    // From x = 1 a value enters while x + boxRadius < width and one leaves once x > boxRadius.
    const std::int32_t enterEnd = std::max(1, width - boxRadius);
    const std::int32_t leaveFrom = boxRadius + 1;
    for (std::size_t first = 0; first < stride; first += maxBoxChannels) {
        const std::size_t group = std::min(maxBoxChannels, stride - first);
        const float* in = row + first;
        float* o = out + first;
        const auto at = [&](std::int32_t x) { return static_cast<std::size_t>(x) * stride; };
        std::array<float, maxBoxChannels> sum{};
        for (std::int32_t x = 0; x <= boxRadius && x < width; ++x)
            for (std::size_t c = 0; c < group; ++c) sum[c] += in[at(x) + c];
        for (std::size_t c = 0; c < group; ++c) o[c] = sum[c];
        std::int32_t x = 1;
        for (; x < width && x < leaveFrom; ++x) {
            if (x < enterEnd)
                for (std::size_t c = 0; c < group; ++c) sum[c] += in[at(x + boxRadius) + c];
            for (std::size_t c = 0; c < group; ++c) o[at(x) + c] = sum[c];
        }
        for (; x < enterEnd; ++x)
            for (std::size_t c = 0; c < group; ++c) {
                sum[c] += in[at(x + boxRadius) + c];
                sum[c] -= in[at(x - boxRadius - 1) + c];
                o[at(x) + c] = sum[c];
            }
        for (; x < width; ++x)
            for (std::size_t c = 0; c < group; ++c) {
                sum[c] -= in[at(x - boxRadius - 1) + c];
                o[at(x) + c] = sum[c];
            }
    }
}

void fillMoments(const YccImage& image, std::int32_t y, float* row) {
    for (std::int32_t x = 0; x < image.width; ++x) {
        float* m = row + x * momentCount;
        const std::size_t i = image.at(x, y);
        if (!image.opaque[i]) {
            std::fill(m, m + momentCount, 0.0f);
            continue;
        }
        const float luma = image.y[i], cb = image.cb[i], cr = image.cr[i];
        m[0] = 1.0f;
        m[1] = luma;
        m[2] = luma * luma;
        m[3] = cb;
        m[4] = cr;
        m[5] = cb * cb;
        m[6] = cr * cr;
        m[7] = luma * cb;
        m[8] = luma * cr;
    }
}

// Interior distance: up to 3 steps from the nearest transparent pixel or image border.
std::vector<std::uint8_t> interiorDistances(const YccImage& image) {
    const std::int32_t w = image.width, h = image.height;
    std::vector<std::uint8_t> d(static_cast<std::size_t>(w) * h, 0);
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
    return d;
}

struct CoarseMeans {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<float> sums;  // box sums of the 2 × 2 block moments
    std::vector<float> means; // the sums divided by their count (at least 1), once per cell
};

CoarseMeans coarseSums(const YccImage& image) {
    CoarseMeans coarse;
    coarse.width = (image.width + 1) / 2;
    coarse.height = (image.height + 1) / 2;
    std::vector<float> blocks(static_cast<std::size_t>(coarse.width) * coarse.height * momentCount, 0.0f);
    std::vector<float> row(static_cast<std::size_t>(image.width) * momentCount);
    for (std::int32_t y = 0; y < image.height; ++y) {
        fillMoments(image, y, row.data());
        float* target = blocks.data() + static_cast<std::size_t>(y / 2) * coarse.width * momentCount;
        for (std::int32_t x = 0; x < image.width; ++x)
            for (std::int32_t k = 0; k < momentCount; ++k) target[(x / 2) * momentCount + k] += row[x * momentCount + k];
    }
    const std::size_t rowValues = static_cast<std::size_t>(coarse.width) * momentCount;
    boxSums(coarse.width, coarse.height, momentCount,
            [&](std::int32_t y, float* out) { std::copy_n(blocks.data() + y * rowValues, rowValues, out); },
            coarse.sums);
    coarse.means.resize(coarse.sums.size());
    for (std::size_t cell = 0; cell < coarse.sums.size(); cell += momentCount) {
        const float* s = coarse.sums.data() + cell;
        float* mean = coarse.means.data() + cell;
        const float count = std::max(s[0], 1.0f);
        mean[0] = count;
        for (std::int32_t k = 1; k < momentCount; ++k) mean[k] = s[k] / count;
    }
    return coarse;
}

// Coarse measures of one pixel from the four nearest coarse cells, bilinearly.
void sampleCoarse(const CoarseMeans& coarse, std::int32_t x, std::int32_t y, float luma, PixelAnalysis& a) {
    const float fx = (static_cast<float>(x) - 0.5f) * 0.5f;
    const float fy = (static_cast<float>(y) - 0.5f) * 0.5f;
    const float floorX = std::floor(fx), floorY = std::floor(fy);
    const float tx = fx - floorX, ty = fy - floorY;
    const auto ix = static_cast<std::int32_t>(floorX), iy = static_cast<std::int32_t>(floorY);
    const auto clampX = [&](std::int32_t v) { return std::clamp(v, 0, coarse.width - 1); };
    const auto clampY = [&](std::int32_t v) { return std::clamp(v, 0, coarse.height - 1); };
    const std::array<std::int32_t, 4> tapX{clampX(ix), clampX(ix + 1), clampX(ix), clampX(ix + 1)};
    const std::array<std::int32_t, 4> tapY{clampY(iy), clampY(iy), clampY(iy + 1), clampY(iy + 1)};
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

// Edge strength along the four directions: the largest luma and colour steps across the pixel.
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

// The 5 × 5 box sums, one output row at a time, so callers that use each row once need no
// whole-image buffer. rowSource(y, scratch) returns the width × channels values of row y, either
// written into scratch or already held elsewhere; emitRow(y, sums) receives the sums of row y.
template <typename RowSource, typename EmitRow>
void streamBoxSums(std::int32_t width, std::int32_t height, std::int32_t channels, RowSource&& rowSource,
                   EmitRow&& emitRow) {
    const std::size_t rowValues = static_cast<std::size_t>(width) * channels;
    constexpr std::int32_t ringRows = 2 * boxRadius + 2;
    std::vector<float> input(rowValues);
    std::vector<float> ring(rowValues * ringRows);
    std::vector<double> column(rowValues, 0.0);
    std::vector<float> out(rowValues);
    const auto horizontal = [&](std::int32_t y) {
        float* sums = ring.data() + static_cast<std::size_t>(y % ringRows) * rowValues;
        horizontalSums(rowSource(y, input.data()), width, channels, sums);
        return sums;
    };
    for (std::int32_t y = 0; y <= boxRadius && y < height; ++y) {
        const float* row = horizontal(y);
        for (std::size_t i = 0; i < rowValues; ++i) column[i] += static_cast<double>(row[i]);
    }
    for (std::int32_t y = 0; y < height; ++y) {
        if (y > 0) {
            if (y + boxRadius < height) {
                const float* entering = horizontal(y + boxRadius);
                for (std::size_t i = 0; i < rowValues; ++i) column[i] += static_cast<double>(entering[i]);
            }
            if (y - boxRadius - 1 >= 0) {
                const float* leaving = ring.data() + static_cast<std::size_t>((y - boxRadius - 1) % ringRows) * rowValues;
                for (std::size_t i = 0; i < rowValues; ++i) column[i] -= static_cast<double>(leaving[i]);
            }
        }
        for (std::size_t i = 0; i < rowValues; ++i) out[i] = static_cast<float>(column[i]);
        emitRow(y, static_cast<const float*>(out.data()));
    }
}

} // namespace

void boxSums(std::int32_t width, std::int32_t height, std::int32_t channels,
             const std::function<void(std::int32_t, float*)>& fillRow, std::vector<float>& sums) {
    const std::size_t rowValues = static_cast<std::size_t>(width) * channels;
    sums.resize(rowValues * height);
    streamBoxSums(
        width, height, channels,
        [&](std::int32_t y, float* scratch) {
            fillRow(y, scratch);
            return static_cast<const float*>(scratch);
        },
        [&](std::int32_t y, const float* row) { std::copy_n(row, rowValues, sums.data() + static_cast<std::size_t>(y) * rowValues); });
}

std::vector<PixelAnalysis> analyzeFrame(const YccImage& ref, bool multiscale) {
    const std::int32_t w = ref.width, h = ref.height;
    const std::size_t count = static_cast<std::size_t>(w) * h;
    std::vector<PixelAnalysis> analysis(count);

    CoarseMeans coarse;
    if (multiscale) coarse = coarseSums(ref);

    // Per pixel: local statistics from the moment sums, the coefficients of the luma-to-colour
    // fit, and (multiscale) the coarse measures. Transparent pixels keep zero coefficients.
    std::vector<float> coefficients(count * coefficientCount, 0.0f);
    streamBoxSums(
        w, h, momentCount,
        [&](std::int32_t y, float* scratch) {
            fillMoments(ref, y, scratch);
            return static_cast<const float*>(scratch);
        },
        [&](std::int32_t y, const float* rowSums) {
            for (std::int32_t x = 0; x < w; ++x) {
                const std::size_t i = ref.at(x, y);
                if (!ref.opaque[i]) continue;
                const float* s = rowSums + static_cast<std::size_t>(x) * momentCount;
                const float n = std::max(s[0], 1.0f);
                const float mY = s[1] / n, mCb = s[3] / n, mCr = s[4] / n;
                const float vY = std::max(s[2] / n - mY * mY, 0.0f);
                const float d = vY + 36.0f;
                const float cB = s[7] / n - mCb * mY;
                const float cR = s[8] / n - mCr * mY;
                float* k = coefficients.data() + i * coefficientCount;
                k[0] = 1.0f;
                k[1] = cB / d;
                k[2] = mCb - (cB / d) * mY;
                k[3] = cR / d;
                k[4] = mCr - (cR / d) * mY;
                PixelAnalysis& a = analysis[i];
                a.texture = ramp(std::sqrt(vY), 6.0f, 20.0f);
                float vC = std::max(s[5] / n - mCb * mCb, 0.0f) + std::max(s[6] / n - mCr * mCr, 0.0f);
                if (multiscale) vC = std::max(vC - (cB * cB + cR * cR) / d, 0.0f);
                a.chromaNoise = ramp(std::sqrt(vC), 0.8f, 6.2f);
                if (multiscale) sampleCoarse(coarse, x, y, ref.y[i], a);
            }
        });

    const std::vector<std::uint8_t> distance = interiorDistances(ref);
    for (std::size_t i = 0; i < count; ++i)
        analysis[i].interior = ref.opaque[i] ? smoothstep(clamp01((static_cast<float>(distance[i]) - 1.0f) * 0.5f)) : 1.0f;

    const std::size_t rowCoefficients = static_cast<std::size_t>(w) * coefficientCount;
    streamBoxSums(
        w, h, coefficientCount,
        [&](std::int32_t y, float*) { return static_cast<const float*>(coefficients.data() + static_cast<std::size_t>(y) * rowCoefficients); },
        [&](std::int32_t y, const float* rowSums) {
            for (std::int32_t x = 0; x < w; ++x) {
                const std::size_t i = ref.at(x, y);
                if (!ref.opaque[i]) continue;
                PixelAnalysis& a = analysis[i];
                if (a.chromaNoise == 0.0f && a.texture == 0.0f) {
                    a.guidedCb = ref.cb[i];
                    a.guidedCr = ref.cr[i];
                    continue;
                }
                const float* s = rowSums + static_cast<std::size_t>(x) * coefficientCount;
                const float n = std::max(s[0], 1.0f);
                a.guidedCb = (ref.y[i] * s[1] + s[2]) / n;
                a.guidedCr = (ref.y[i] * s[3] + s[4]) / n;
                measureEdges(ref, x, y, a);
            }
        });
    return analysis;
}

} // namespace vorn::restoration
