/*
 * Steadies the colour of one animation frame by pulling its chroma toward the average of two
 * neighbouring frames; luma steers the matching and goes through unchanged. Checks run from cheap
 * to costly: settings and neighbours, coarse alignment of the whole pictures, block matching in
 * both directions, and last a weight for the single pixel. Matching reads planes converted from
 * the unrestored input while the blend writes frame.pixels, so earlier writes do not influence
 * later matches.
 */
#include "game/present/restoration_temporal.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::restoration {
namespace {

// Sampling every second pixel of a block gives at most 4 × 4 = 16 points, the size of the arrays
// in matchBlock; a larger block needs larger arrays.
constexpr std::int32_t blockSize = 8;
// Two steps each way make 5 × 5 = 25 candidates. The vector path handles four offsets of a row at
// once, so a radius of 1, with three per row, would spill into the next row's sums.
constexpr std::int32_t searchRadius = 2;

bool sameImage(std::int32_t widthA, std::int32_t heightA, std::span<const std::uint32_t> a, std::int32_t widthB,
               std::int32_t heightB, std::span<const std::uint32_t> b) {
    return widthA == widthB && heightA == heightB && std::equal(a.begin(), a.end(), b.begin(), b.end());
}

bool preconditionsHold(std::int32_t width, std::int32_t height, std::span<const std::uint32_t> pixels,
                       const RestorationSettings& settings, std::span<const TemporalNeighbor> n) {
    if (!settings.enabled || !settings.temporal || settings.temporalStrength <= 0 || n.size() != 2) return false;
    if (!n[0].valid || !n[1].valid || n[0].frameIndex == n[1].frameIndex) return false;
    for (const TemporalNeighbor& neighbour : n)
        if (neighbour.distance < 1 || neighbour.distance > 3) return false;
    // Two equal neighbours are one witness, not two, and a neighbour equal to the current picture
    // says nothing about flicker.
    if (sameImage(n[0].width, n[0].height, n[0].pixels, n[1].width, n[1].height, n[1].pixels)) return false;
    for (const TemporalNeighbor& neighbour : n)
        if (sameImage(width, height, pixels, neighbour.width, neighbour.height, neighbour.pixels)) return false;
    return true;
}

// Whether the neighbour lines up with the current image at its offset on a sparse grid.
bool alignsWith(const YccImage& current, const YccImage& neighbour, std::int32_t dx, std::int32_t dy) {
    std::int64_t counted = 0, inside = 0;
    double lumaError = 0.0, chromaError = 0.0;
    for (std::int32_t y = 0; y < current.height; y += 4)
        for (std::int32_t x = 0; x < current.width; x += 4) {
            const std::size_t i = current.at(x, y);
            if (!current.opaque[i]) continue;
            ++counted;
            if (!neighbour.inside(x + dx, y + dy)) continue;
            const std::size_t j = neighbour.at(x + dx, y + dy);
            if (!neighbour.opaque[j]) continue;
            ++inside;
            lumaError += static_cast<double>(std::fabs(current.y[i] - neighbour.y[j]));
            chromaError += static_cast<double>(std::fabs(current.cb[i] - neighbour.cb[j]) + std::fabs(current.cr[i] - neighbour.cr[j]));
        }
    // At least eight pairs and three quarters of the opaque samples must overlap: of 40 samples,
    // 30 pass and 29 fail. This also keeps the divisor below above zero.
    if (inside <= 7 || 4 * inside < 3 * counted) return false;
    const auto samples = static_cast<double>(inside);
    return lumaError / samples < 12.0 && chromaError / samples < 28.0;
}

// Reads one pixel to either side, so x needs a column on both; matchBlock tests solidAround before
// it calls this.
float horizontalSlope(const YccImage& image, std::size_t i) { return image.y[i + 1] - image.y[i - 1]; }

} // namespace

BlockMatch matchBlock(const YccImage& a, const YccImage& b, std::int32_t ox, std::int32_t oy, std::int32_t bx,
                      std::int32_t by) {
    // The sample points with their luma and slope, which every candidate compares against.
    std::array<std::array<std::int32_t, 2>, 16> points{};
    std::array<float, 16> pointLuma{}, pointSlope{};
    std::int32_t counted = 0;
    float slopeSum = 0.0f;
    const std::int32_t endX = std::min(bx + blockSize, a.width), endY = std::min(by + blockSize, a.height);
    for (std::int32_t y = by; y < endY; y += 2)
        for (std::int32_t x = bx; x < endX; x += 2) {
            if (!a.solidAround(x, y)) continue;
            const std::size_t i = a.at(x, y);
            const auto p = static_cast<std::size_t>(counted++);
            points[p] = {x, y};
            pointLuma[p] = a.y[i];
            pointSlope[p] = horizontalSlope(a, i);
            slopeSum += std::fabs(pointSlope[p]);
        }

    // Every candidate offset sums over the sample points in their order, as one candidate after
    // another would; taking the points outermost gives each candidate its own running sum, so
    // no addition waits on the one before.
    constexpr std::int32_t side = 2 * searchRadius + 1;
    // Candidates are stored row by row at (my + 2) * 5 + mx + 2, so the undisplaced one sits at
    // index 12. The selection loop below relies on the same order.
    std::array<float, side * side> sums{};
    std::array<std::int32_t, side * side> partnerCounts{};
    for (std::int32_t p = 0; p < counted; ++p) {
        const auto [x, y] = points[static_cast<std::size_t>(p)];
        const auto k = static_cast<std::size_t>(p);
        for (std::int32_t my = -searchRadius; my <= searchRadius; ++my) {
            const std::int32_t qy = y + oy + my;
            std::int32_t mx = -searchRadius;
#if defined(__SSE2__)
            // The first four offsets of the row in the lanes of one vector, when all four lie
            // inside the borders: a lane whose partner is not solid adds zero, which leaves its
            // sum (never negative) exactly as skipping it would.
            const std::int32_t firstX = x + ox - searchRadius;
            // The slopes read luma from firstX − 1 to firstX + 4, so both of those columns must
            // exist. With no solid flags, or near a border, the scalar loop takes the whole row.
            if (!b.solid.empty() && qy >= 1 && qy + 1 < b.height && firstX >= 1 && firstX + 4 < b.width) {
                const std::size_t j = b.at(firstX, qy);
                const auto c = static_cast<std::size_t>((my + searchRadius) * side);
                std::int32_t solidBytes;
                std::memcpy(&solidBytes, b.solid.data() + j, 4);
                const __m128i bytes = _mm_cvtsi32_si128(solidBytes);
                const __m128i zero = _mm_setzero_si128();
                const __m128i lanes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
                // The flags are widened from bytes to 32-bit lanes, compared with zero and
                // inverted, so a nonzero flag becomes a lane of all ones that can mask the float
                // terms.
                const __m128i solidLanes = _mm_xor_si128(_mm_cmpeq_epi32(lanes, zero), _mm_set1_epi32(-1));
                const __m128 signBit = _mm_set1_ps(-0.0f);
                const __m128 luma = _mm_loadu_ps(b.y.data() + j);
                const __m128 slope = _mm_sub_ps(_mm_loadu_ps(b.y.data() + j + 1), _mm_loadu_ps(b.y.data() + j - 1));
                const __m128 lumaApart = _mm_andnot_ps(signBit, _mm_sub_ps(_mm_set1_ps(pointLuma[k]), luma));
                const __m128 slopeApart = _mm_andnot_ps(signBit, _mm_sub_ps(_mm_set1_ps(pointSlope[k]), slope));
                const __m128 term = _mm_add_ps(lumaApart, _mm_mul_ps(_mm_set1_ps(0.35f), slopeApart));
                const __m128 added = _mm_and_ps(_mm_castsi128_ps(solidLanes), term);
                _mm_storeu_ps(sums.data() + c, _mm_add_ps(_mm_loadu_ps(sums.data() + c), added));
                const __m128i counts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(partnerCounts.data() + c));
                // A solid lane read as an integer is −1, so subtracting it adds one partner.
                _mm_storeu_si128(reinterpret_cast<__m128i*>(partnerCounts.data() + c), _mm_sub_epi32(counts, solidLanes));
                // Leaves the fifth offset, mx = 2, to the scalar loop.
                mx += 4;
            }
#endif
            for (; mx <= searchRadius; ++mx) {
                const std::int32_t qx = x + ox + mx;
                if (!b.solidAround(qx, qy)) continue;
                const auto c = static_cast<std::size_t>((my + searchRadius) * side + mx + searchRadius);
                ++partnerCounts[c];
                const std::size_t j = b.at(qx, qy);
                sums[c] += std::fabs(pointLuma[k] - b.y[j]) + 0.35f * std::fabs(pointSlope[k] - horizontalSlope(b, j));
            }
        }
    }

    float best = std::numeric_limits<float>::infinity(), second = best;
    bool haveSecond = false;
    std::int32_t bestX = 0, bestY = 0;
    bool haveBest = false;
    for (std::int32_t my = -searchRadius; my <= searchRadius; ++my)
        for (std::int32_t mx = -searchRadius; mx <= searchRadius; ++mx) {
            const auto c = static_cast<std::size_t>((my + searchRadius) * side + mx + searchRadius);
            const std::int32_t partners = partnerCounts[c];
            const float sum = sums[c];
            // A candidate needs six partners and nine tenths of the points: with 16 points, 15
            // partners pass (144 against 150) and 14 do not (144 against 140). A block with fewer
            // than six points therefore has no candidate and scores 0.
            if (partners <= 5 || 9 * counted > 10 * partners) continue;
            // The mean makes candidates with different partner counts comparable. The small charge
            // per step, 0.16 for a corner, settles near ties in favour of the expected offset.
            const float cost = sum / static_cast<float>(partners) + 0.04f * static_cast<float>(std::abs(mx) + std::abs(my));
            if (!haveBest || cost < best) {
                if (haveBest) {
                    second = best;
                    haveSecond = true;
                }
                best = cost;
                bestX = mx;
                bestY = my;
                haveBest = true;
            } else if (!haveSecond || cost < second) {
                second = cost;
                haveSecond = true;
            }
        }
    // Without a runner-up there is no margin to judge by, so a lone candidate is refused even when
    // its cost is low.
    if (!haveBest || best >= 6.0f || !haveSecond) return {};
    const float t = counted > 0 ? slopeSum / static_cast<float>(counted) : 0.0f;
    const float tex = counted > 0 ? ramp(t, 2.0f, 10.0f) : 0.0f;
    const float margin = ramp(second - best - 0.1f, 0.0f, 0.9f);
    // With full texture the score depends on the margin over the runner-up; with none the margin
    // drops out, because margin * tex + 1 − tex becomes 1.
    const float q = (1.0f - ramp(best, 1.5f, 4.5f)) * (margin * tex + 1.0f - tex);
    // A block that did not move can earn its score without a margin, but against stricter cost
    // limits and, with full texture, at no more than half.
    if (bestX == 0 && bestY == 0)
        return {0, 0, std::max(q, (1.0f - ramp(best, 0.75f, 2.25f)) * (1.0f - 0.5f * tex))};
    // In a flat block many offsets match about equally well, so a displacement with a weak margin
    // gets 0 and the caller rejects the block.
    return {bestX, bestY, tex < 0.15f && margin < 0.7f ? 0.0f : q};
}

namespace {

struct TemporalBuffers {
    YccImage current;
    std::array<YccImage, 2> other;
};

thread_local TemporalBuffers temporalBuffers;

// Drops the planes after a large picture, on every way out of the stage.
struct ReleaseLargePlanes {
    TemporalBuffers& buffers;
    std::size_t pixels; // of the largest of the three images
    ~ReleaseLargePlanes() {
        if (pixels > keptPlanePixels) buffers = TemporalBuffers{};
    }
};

} // namespace

void applyTemporalStage(RestoredFrame& frame, std::span<const std::uint32_t> pixels, std::span<const std::uint8_t> mask,
                        const RestorationSettings& settings, std::span<const TemporalNeighbor> neighbours) {
    // Cleared before the first return, so a stage that gives up reports zeros instead of counts
    // carried over with the copied frame.
    frame.changedPixels = 0;
    frame.acceptedBlocks = 0;
    frame.rejectedBlocks = 0;
    const std::int32_t w = frame.width, h = frame.height;
    if (!preconditionsHold(w, h, pixels, settings, neighbours)) return;

    // The planes are kept for the next sprite: made afresh, each restoration paid more for
    // zeroing new memory than for the stage itself.
    TemporalBuffers& buffers = temporalBuffers;
    const ReleaseLargePlanes release{buffers,
                                     std::max({pixels.size(), neighbours[0].pixels.size(), neighbours[1].pixels.size()})};
    YccImage& current = buffers.current;
    std::array<YccImage, 2>& other = buffers.other;
    convertImage(w, h, pixels, mask, current);
    for (std::size_t k = 0; k < 2; ++k)
        convertImage(neighbours[k].width, neighbours[k].height, neighbours[k].pixels, neighbours[k].mask, other[k]);
    const std::array<std::int32_t, 2> dx{neighbours[0].dx, neighbours[1].dx};
    const std::array<std::int32_t, 2> dy{neighbours[0].dy, neighbours[1].dy};
    for (std::size_t k = 0; k < 2; ++k)
        if (!alignsWith(current, other[k], dx[k], dy[k])) return;
    markSolid(current);
    markSolid(other[0]);
    markSolid(other[1]);

    // Strength tops out at 0.5, so even a full weight at distance 1 moves the colour no more than
    // halfway to the neighbours' average.
    const float strength = static_cast<float>(std::min(settings.temporalStrength, 50)) / 100.0f;
    const float distanceScale = std::sqrt(static_cast<float>(std::max(neighbours[0].distance, neighbours[1].distance)));
    for (std::int32_t by = 0; by < h; by += blockSize)
        for (std::int32_t bx = 0; bx < w; bx += blockSize) {
            std::array<BlockMatch, 2> match{};
            bool accepted = true;
            for (std::size_t k = 0; k < 2 && accepted; ++k) {
                match[k] = matchBlock(current, other[k], dx[k], dy[k], bx, by);
                if (match[k].score <= 0.1f) {
                    accepted = false;
                    break;
                }
                // Searches back from where the block was found and must land where it began. With
                // dx = 3 and mx = 1 the block at 8 is found at 12; the reverse search is centred
                // on 12 − 3 = 9, so it has to report −1 to return to 8.
                const BlockMatch back = matchBlock(other[k], current, -dx[k], -dy[k], bx + dx[k] + match[k].mx, by + dy[k] + match[k].my);
                if (back.score <= 0.1f || back.mx != -match[k].mx || back.my != -match[k].my) accepted = false;
            }
            if (!accepted) {
                ++frame.rejectedBlocks;
                continue;
            }
            ++frame.acceptedBlocks;
            const float score = std::min(match[0].score, match[1].score);
            const std::int32_t endX = std::min(bx + blockSize, w), endY = std::min(by + blockSize, h);
            for (std::int32_t y = by; y < endY; ++y)
                for (std::int32_t x = bx; x < endX; ++x) {
                    // The contrast window below reads all eight surrounding pixels, so a pixel
                    // without a full surround is left as it is.
                    if (!current.solidAround(x, y)) continue;
                    const std::int32_t q0x = x + dx[0] + match[0].mx, q0y = y + dy[0] + match[0].my;
                    const std::int32_t q1x = x + dx[1] + match[1].mx, q1y = y + dy[1] + match[1].my;
                    if (!other[0].solidAround(q0x, q0y) || !other[1].solidAround(q1x, q1y)) continue;
                    const std::size_t i = current.at(x, y), j0 = other[0].at(q0x, q0y), j1 = other[1].at(q1x, q1y);
                    const float cY = current.y[i], cCb = current.cb[i], cCr = current.cr[i];
                    const float y0 = other[0].y[j0], y1 = other[1].y[j1];
                    const float cb0 = other[0].cb[j0], cb1 = other[1].cb[j1];
                    const float cr0 = other[0].cr[j0], cr1 = other[1].cr[j1];
                    const float lumaDiff = std::max({std::fabs(cY - y0), std::fabs(cY - y1), std::fabs(y0 - y1)});
                    const float aCb = (cb0 + cb1) / 2.0f, aCr = (cr0 + cr1) / 2.0f;
                    const float chromaDev = std::fabs(aCr - cCr) + std::fabs(aCb - cCb);
                    float sum = 0.0f, squares = 0.0f;
                    for (std::int32_t j = -1; j <= 1; ++j)
                        for (std::int32_t k = -1; k <= 1; ++k) {
                            const float v = current.y[current.at(x + k, y + j)];
                            sum += v;
                            squares += v * v;
                        }
                    // Variance as the mean of the squares less the square of the mean (sum² / 81).
                    // Rounding can push it slightly below zero in even areas, where the square
                    // root would give NaN, hence the clamp.
                    const float sigma = std::sqrt(std::max(squares / 9.0f - (sum * sum) / 81.0f, 0.0f));
                    // The factors multiply, so one at zero vetoes the pixel; the contrast factor
                    // stops at a tenth and merely weakens it. Colour deviation acts twice: near
                    // zero there is no flicker to remove, and a large one is treated as a real
                    // change.
                    const float weight = (1.0f - ramp(lumaDiff, 2.0f, 5.0f)) * score *
                                         (1.0f - ramp(std::fabs(cr0 - cr1) + std::fabs(cb0 - cb1), 5.0f, 11.0f)) *
                                         (1.0f - ramp(chromaDev, 10.0f, 14.0f)) * (1.0f - 0.9f * ramp(sigma, 5.0f, 15.0f)) *
                                         ramp(chromaDev, 0.8f, 2.2f);
                    // Written as a negation so that a NaN weight is skipped too.
                    if (!(weight >= 0.1f)) continue;
                    std::uint32_t& pixel = frame.pixels[i];
                    const Ycc spatial = toYcc(pixel);
                    const float k = strength * weight / distanceScale;
                    const float dCb = (aCb - spatial.cb) * k, dCr = (aCr - spatial.cr) * k;
                    // Steps shorter than one unit are dropped: 0.6 in both planes gives 0.72 and
                    // changes nothing.
                    if (!(dCb * dCb + dCr * dCr >= 1.0f)) continue;
                    const std::uint32_t changed = fromYcc(spatial.y, spatial.cb + dCb, spatial.cr + dCr, pixel);
                    if (changed != pixel) {
                        pixel = changed;
                        ++frame.changedPixels;
                    }
                }
        }
}

} // namespace vorn::restoration
