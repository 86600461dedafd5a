/*
 * Scales a sprite to a given size and hands its opaque pixels, row by row, to the callbacks of a
 * ScaleTarget. drawScaledSprite checks the input and gives each drawing its own ScaleJob. The job
 * clips, maps destination rows to source rows, cuts the source rows into opaque spans, and draws
 * where spans meet the columns the target accepts. Row mapping comes before the spans because it
 * picks the regime they depend on. When rows are enlarged more than about twofold, span ends are
 * also joined across source rows by sloping edges, which turn stair steps into lines.
 */
#include "game/render/sprite_scaler.hpp"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vorn {

namespace {

// One run of opaque source pixels in scan order and its destination ends. An end below zero
// is the bitwise complement of the index of the sloping edge that carries it.
struct Span {
    // first and last are inclusive source columns in scan order; left and right are inclusive
    // destination columns, or references: edge 0 is stored as -1, edge 3 as -4.
    std::int32_t first = 0;
    std::int32_t last = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
};

// A line that a span end follows down the picture, moved by an integer error term once per
// destination row. rowsRemaining counts source rows instead, and 0 marks the slot as free.
struct Edge {
    std::int32_t x = 0;
    std::int32_t startX = 0;
    std::int32_t targetX = 0;
    std::int32_t error = 0;
    std::int32_t run2 = 0;
    std::int32_t rise2 = 0;
    std::int32_t rowsRemaining = 0;
};

struct AcceptedRun {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

// The row regime decides the right ends of spans and whether edges are joined.
enum class RowRegime { reduction, magnification, strongMagnification };

// Working state of one drawing. It keeps references to the sprite and the target, so both must
// live until run returns.
class ScaleJob {
public:
    ScaleJob(const Sprite& sprite, bool mirror, const ScaleTarget& target)
        : sprite_(sprite), mirror_(mirror), target_(target) {}

    void run(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

private:
    // With W_ = 10 and mirroring, scan column 0 reads stored column 9. Spans, maps and the row
    // buffer all use scan columns.
    std::int32_t storedColumn(std::int32_t scan) const { return mirror_ ? W_ - 1 - scan : scan; }
    void mapRows();
    void buildSpans();
    void linkEdges(std::int32_t row);
    void resolveEnd(std::vector<Span>& rowSpans, std::size_t index, std::int32_t row, bool leftEnd);
    std::int32_t newEdge();
    std::int32_t endOf(std::int32_t reference) const {
        return reference >= 0 ? reference : edges_[static_cast<std::size_t>(~reference)].x;
    }
    void drawRow(std::int32_t k);
    void resample(std::int32_t sourceFirst, std::int32_t sourceCount, std::int32_t destinationFirst,
                  std::int32_t destinationCount, std::int32_t y, std::int32_t row);

    const Sprite& sprite_;
    bool mirror_;
    const ScaleTarget& target_;
    std::int32_t W_ = 0, H_ = 0, Wd_ = 0, Hd_ = 0;
    std::int32_t x0_ = 0;
    // f_ is the first visible source row, S_ and D_ count the visible source and destination rows,
    // and firstY_ is the picture row of the first.
    std::int32_t f_ = 0, S_ = 0, D_ = 0, firstY_ = 0;
    std::int32_t dxBegin_ = 0, dxEnd_ = 0;
    RowRegime regime_ = RowRegime::reduction;
    ColumnMaps maps_;
    std::vector<std::int32_t> rowMap_;      // destination row → source row
    std::vector<std::int32_t> repeats_;     // source row − f → destination rows (strong regime)
    std::vector<std::vector<Span>> spans_;  // source row − f → its spans
    std::vector<Edge> edges_;
    std::size_t edgeCount_ = 0;
    std::vector<std::uint8_t> rowBuffer_;
    std::vector<AcceptedRun> runs_;
};

std::int64_t truncatedDivide(std::int64_t a, std::int64_t b) { return a / b; }

} // namespace

// Builds both directions of the column mapping with integer error terms. first tells where a
// source column begins in the destination, source which source column a destination column starts
// from. From 4 columns to 2 the tables are first {0, 0, 0, 1, 2} and source {0, 3, 4}; from 2 to 4
// they are {0, 3, 4} and {0, 0, 0, 1, 1}. Equal widths take the enlarging path.
ColumnMaps buildColumnMaps(std::int32_t W, std::int32_t Wd) {
    ColumnMaps maps;
    maps.first.assign(static_cast<std::size_t>(W) + 1, 0);
    maps.source.assign(static_cast<std::size_t>(Wd) + 1, 0);
    auto& A = maps.first;
    auto& B = maps.source;
    const auto at = [](std::vector<std::int32_t>& table, std::int64_t index) -> std::int32_t* {
        return index >= 0 && index < static_cast<std::int64_t>(table.size()) ? &table[static_cast<std::size_t>(index)]
                                                                               : nullptr;
    };
    if (Wd < W) {
        std::int64_t i = 0, j = 0, d = -W;
        for (;;) {
            ++i;
            if (d > 0) {
                if (auto* cell = at(B, j + 1)) *cell = static_cast<std::int32_t>(i);
                ++j;
                d -= 2 * std::int64_t{W};
            }
            if (i == W) break;
            if (auto* cell = at(A, i)) *cell = static_cast<std::int32_t>(j);
            d += 2 * std::int64_t{Wd};
        }
        // Closing entry, so that drawRow can find the end of the last destination column as
        // source[Wd] - 1.
        B[static_cast<std::size_t>(Wd)] = W;
    } else {
        std::int64_t i = 0, j = 0, d = -Wd;
        do {
            ++j;
            if (d > 0) {
                if (auto* cell = at(A, i + 1)) *cell = static_cast<std::int32_t>(j);
                ++i;
                d -= 2 * std::int64_t{Wd};
            }
            if (auto* cell = at(B, j)) *cell = static_cast<std::int32_t>(i);
            d += 2 * std::int64_t{W};
        } while (j != Wd);
    }
    // Lets a span that reaches the last source column find its end as first[W] - 1.
    A[static_cast<std::size_t>(W)] = Wd;
    return maps;
}

// A size of zero or less draws nothing, while a side beyond the limits or arrays that do not match
// width times height throw. The array check lets ScaleJob index pixels and mask without further
// tests.
void drawScaledSprite(const Sprite& sprite, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                      bool mirror, const ScaleTarget& target) {
    if (width <= 0 || height <= 0 || sprite.width < 1 || sprite.height < 1) return;
    const std::size_t area = static_cast<std::size_t>(sprite.width) * static_cast<std::size_t>(sprite.height);
    if (sprite.width > maxScaledSourceWidth || sprite.height > maxScaledSourceHeight || width > maxScaledSide ||
        height > maxScaledSide || sprite.pixels.size() != area || sprite.mask.size() != area)
        throw std::runtime_error("invalid sprite scaler dimensions");
    ScaleJob(sprite, mirror, target).run(x, y, width, height);
}

namespace {

void ScaleJob::run(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    W_ = sprite_.width;
    H_ = sprite_.height;
    Wd_ = width;
    Hd_ = height;
    // Positions in 64 bits: an origin far outside the picture must not wrap.
    const std::int64_t originColumn = mirror_ ? W_ - sprite_.originX : sprite_.originX;
    const std::int64_t x0 = x - truncatedDivide(std::int64_t{Wd_} * originColumn, W_);
    const std::int64_t y0 = y - truncatedDivide(std::int64_t{Hd_} * sprite_.originY, H_);
    if (y0 >= target_.clipBottom || x0 >= target_.clipRight || y0 + Hd_ <= target_.clipTop ||
        x0 + Wd_ <= target_.clipLeft)
        return;
    // From here x0 and y0 lie within a sprite's size of the clip rectangle.
    x0_ = static_cast<std::int32_t>(x0);

    std::int64_t f = 0, S = H_, D = Hd_, firstY = y0;
    // With 100 source rows drawn 200 high from y0 = -50 and the clip starting at 0, f is 50 * 100
    // / 200 = 25, leaving 75 source rows for 150 destination rows.
    if (y0 < target_.clipTop) {
        f = (target_.clipTop - y0) * H_ / Hd_;
        S = H_ - f;
        D = y0 + Hd_ - target_.clipTop;
        firstY = target_.clipTop;
    }
    // If the clip ends at 120 in the same example, 30 more destination rows and 15 more source
    // rows go, leaving 120 and 60.
    if (y0 + Hd_ > target_.clipBottom) {
        const std::int64_t o = y0 + Hd_ - target_.clipBottom;
        D -= o;
        S -= o * H_ / Hd_;
    }
    // A clip rectangle without height that lies inside the sprite passes the overlap test above
    // but leaves no rows.
    if (S <= 0 || D <= 0) return;
    f_ = static_cast<std::int32_t>(f);
    S_ = static_cast<std::int32_t>(S);
    D_ = static_cast<std::int32_t>(D);
    firstY_ = static_cast<std::int32_t>(firstY);

    dxBegin_ = static_cast<std::int32_t>(std::max<std::int64_t>(target_.clipLeft - x0, 0));
    dxEnd_ = static_cast<std::int32_t>(std::min<std::int64_t>(target_.clipRight - x0, Wd_));

    maps_ = buildColumnMaps(W_, Wd_);
    mapRows();
    buildSpans();
    if (regime_ == RowRegime::strongMagnification) edges_.assign(static_cast<std::size_t>(16) * W_, Edge{});
    rowBuffer_.resize(static_cast<std::size_t>(W_));

    std::int32_t previousRow = -1;
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(rowMap_.size()); ++k) {
        const std::int32_t row = rowMap_[static_cast<std::size_t>(k)];
        if (regime_ == RowRegime::strongMagnification && row != previousRow) linkEdges(row);
        previousRow = row;
        drawRow(k);
        // Edges advance after the row is drawn, so the first row shows startX. From 10 to 14 over
        // 8 rows, run2 is 8, rise2 is 16 and the error starts at 0, giving columns 10, 11, 11, 12,
        // 12, 13, 13, 14.
        if (regime_ == RowRegime::strongMagnification) {
            for (std::size_t e = 0; e < edgeCount_; ++e) {
                Edge& edge = edges_[e];
                if (edge.rowsRemaining == 0) continue;
                if (edge.error >= 0) {
                    do {
                        edge.x += edge.startX < edge.targetX ? 1 : -1;
                        edge.error -= edge.rise2;
                    } while (edge.error >= 0);
                }
                edge.error += edge.run2;
            }
        }
    }
}

// Every visible destination row gets its source row; rows never pass the sprite's last.
void ScaleJob::mapRows() {
    rowMap_.clear();
    rowMap_.reserve(static_cast<std::size_t>(D_));
    const auto mapRows = [&](std::int32_t count, std::int32_t row) {
        for (std::int32_t i = 0; i < count && static_cast<std::int32_t>(rowMap_.size()) < D_; ++i) rowMap_.push_back(row);
    };
    const std::int32_t half = D_ / 2;
    const std::int32_t end = f_ + S_;
    // With 3 source rows for 8 destination rows, half is 4 and the strong regime applies; 4 rows
    // for 8 would not reach it. The error loop then yields repeats of 3, 3 and 2, which resolveEnd
    // also uses to measure edge heights.
    if (S_ < half) {
        regime_ = RowRegime::strongMagnification;
        repeats_.assign(static_cast<std::size_t>(S_), 0);
        std::int64_t e = -D_;
        for (std::int32_t r = f_; r < end; ++r) {
            std::int32_t n = 0;
            do {
                ++n;
                e += S_;
            } while (e < 0);
            repeats_[static_cast<std::size_t>(r - f_)] = n;
            e -= D_;
            mapRows(n, r);
        }
    } else if (S_ < D_) {
        regime_ = RowRegime::magnification;
        // 3 source rows for 5 destination rows start at e = 9 - 10 = -1 and give the rows 0, 0, 1,
        // 2, 2, counted from f_.
        std::int64_t e = 3 * std::int64_t{S_} - 2 * std::int64_t{D_};
        for (std::int32_t r = f_; static_cast<std::int32_t>(rowMap_.size()) < D_ && r < end; ++r) {
            std::int32_t n = 1;
            while (e < 0) {
                ++n;
                e += 2 * std::int64_t{S_};
            }
            mapRows(n, r);
            e += 2 * (std::int64_t{S_} - D_);
        }
    } else {
        regime_ = RowRegime::reduction;
        // Equal counts come here too and take each row once. Otherwise rows are skipped evenly: 5
        // source rows for 2 destination rows start at e = -1 and give rows 1 and 3, counted from
        // f_.
        std::int64_t e = 2 * std::int64_t{D_} - S_;
        std::int32_t r = f_;
        for (std::int32_t k = 0; k < D_; ++k) {
            while (e < 0) {
                ++r;
                e += 2 * std::int64_t{D_};
            }
            if (r >= end) break;
            rowMap_.push_back(r);
            ++r;
            e += 2 * (std::int64_t{D_} - S_);
        }
    }
}

void ScaleJob::buildSpans() {
    const bool magnifying = regime_ != RowRegime::reduction;
    const auto& A = maps_.first;
    spans_.assign(static_cast<std::size_t>(S_), {});
    // Only rows that are drawn (or looked ahead to by the edges) need spans; all of f .. f + S
    // are cheap enough to scan.
    for (std::int32_t r = f_; r < f_ + S_; ++r) {
        auto& rowSpans = spans_[static_cast<std::size_t>(r - f_)];
        const std::uint8_t* mask = sprite_.mask.data() + static_cast<std::size_t>(r) * W_;
        std::int32_t i = 0;
        while (i < W_) {
            if (mask[storedColumn(i)] == 0) {
                ++i;
                continue;
            }
            const std::int32_t l = i;
            while (i < W_ && mask[storedColumn(i)] != 0) ++i;
            const std::int32_t m = i;
            // When enlarging, the right end takes in the whole width of the last column: with 2
            // columns drawn as 4, column 0 alone covers 0 to 2. When reducing, columns can share a
            // destination: with 4 drawn as 2, column 1 alone would end at A[2] - 1 = -1, which
            // reads as an edge reference, so A[m - 1] = 0 is used.
            rowSpans.push_back({l, m - 1, A[static_cast<std::size_t>(l)],
                                magnifying ? A[static_cast<std::size_t>(m)] - 1 : A[static_cast<std::size_t>(m - 1)]});
        }
    }
}

// Reuses the lowest free slot before growing. The caller must set rowsRemaining above zero, or the
// slot counts as free again. A full pool throws, and rows already drawn stay in the target.
std::int32_t ScaleJob::newEdge() {
    for (std::size_t e = 0; e < edgeCount_; ++e)
        if (edges_[e].rowsRemaining == 0) return static_cast<std::int32_t>(e);
    if (edgeCount_ >= edges_.size()) throw std::runtime_error("sprite edge capacity exceeded");
    return static_cast<std::int32_t>(edgeCount_++);
}

void ScaleJob::linkEdges(std::int32_t row) {
    // Edges age first, so those that ended with the previous source row free their slots for this
    // one.
    for (std::size_t e = 0; e < edgeCount_; ++e)
        if (edges_[e].rowsRemaining != 0) --edges_[e].rowsRemaining;
    while (edgeCount_ > 0 && edges_[edgeCount_ - 1].rowsRemaining == 0) --edgeCount_;
    auto& rowSpans = spans_[static_cast<std::size_t>(row - f_)];
    for (std::size_t s = 0; s < rowSpans.size(); ++s) {
        resolveEnd(rowSpans, s, row, true);
        resolveEnd(rowSpans, s, row, false);
    }
}

// Follows one end of a span down the next source rows: while a span below continues it
// straight, it joins the straight list; the first that shifts it (within the window) makes
// a sloping edge from this span's end to there, carried by every span of the straight list.
void ScaleJob::resolveEnd(std::vector<Span>& rowSpans, std::size_t index, std::int32_t row, bool leftEnd) {
    const Span& span = rowSpans[index];
    // An end may shift at most to the nearest opaque column of the neighbouring span on its side,
    // or 7 columns if it has none.
    std::int32_t window = 7;
    if (leftEnd && index > 0) window = span.first - rowSpans[index - 1].last;
    if (!leftEnd && index + 1 < rowSpans.size()) window = rowSpans[index + 1].first - span.last;
    const auto& A = maps_.first;
    std::vector<Span*> straight{&rowSpans[index]};
    // Destination rows from the top of this source row to the top of the row being examined; this
    // becomes the height of the edge.
    std::int64_t d = repeats_[static_cast<std::size_t>(row - f_)];
    std::int32_t rowsAhead = 1;
    const std::int32_t stop = std::min(row + 8, f_ + S_);
    for (std::int32_t e = row + 1; e < stop; ++e) {
        auto& below = spans_[static_cast<std::size_t>(e - f_)];
        Span* best = nullptr;
        std::int32_t bestDelta = 0;
        for (Span& t : below) {
            if (t.first > span.last || t.last < span.first) continue;
            // Positive when the end moves left further down. Clamping comes before the limit of 8,
            // so with a window of 7 a shift of 12 counts as 7, while with a window of 10 it
            // becomes 10 and is passed over.
            std::int32_t delta = leftEnd ? span.first - t.first : span.last - t.last;
            delta = std::clamp(delta, -window, window);
            if (std::abs(delta) >= 8) continue;
            if (best == nullptr || std::abs(delta) < std::abs(bestDelta)) {
                best = &t;
                bestDelta = delta;
            }
        }
        if (best != nullptr && bestDelta == 0) {
            straight.push_back(best);
        } else {
            // With no fitting span below, the end gets no new edge and keeps the column or edge it
            // had.
            if (best != nullptr) {
                const std::int32_t b = leftEnd ? A[static_cast<std::size_t>(span.first - bestDelta)]
                                               : A[static_cast<std::size_t>(span.last - bestDelta + 1)] - 1;
                // An end already carried by an earlier edge goes on from where that edge stands
                // now, so the outline does not jump. Read it before the loop below replaces the
                // reference.
                const std::int32_t u = endOf(leftEnd ? span.left : span.right);
                const std::int32_t slot = newEdge();
                Edge& edge = edges_[static_cast<std::size_t>(slot)];
                const std::int64_t run2 = 2 * std::abs(std::int64_t{b} - u);
                edge.error = static_cast<std::int32_t>(run2 - d);
                edge.run2 = static_cast<std::int32_t>(run2);
                edge.rise2 = static_cast<std::int32_t>(2 * d);
                edge.rowsRemaining = rowsAhead;
                edge.x = edge.startX = u;
                edge.targetX = b;
                for (Span* member : straight) (leftEnd ? member->left : member->right) = ~slot;
            }
            return;
        }
        d += repeats_[static_cast<std::size_t>(e - f_)];
        ++rowsAhead;
    }
}

// Walks the spans and the accepted runs together, both ordered left to right, and draws each
// overlap.
void ScaleJob::drawRow(std::int32_t k) {
    const std::int32_t y = firstY_ + k;
    const std::int32_t row = rowMap_[static_cast<std::size_t>(k)];
    const std::uint8_t* source = sprite_.pixels.data() + static_cast<std::size_t>(row) * W_;
    for (std::int32_t i = 0; i < W_; ++i) rowBuffer_[static_cast<std::size_t>(i)] = source[storedColumn(i)];

    runs_.clear();
    for (std::int32_t dx = dxBegin_; dx < dxEnd_;) {
        if (target_.accept && !target_.accept(x0_ + dx, y)) {
            ++dx;
            continue;
        }
        const std::int32_t first = dx;
        ++dx;
        while (dx < dxEnd_ && (!target_.accept || target_.accept(x0_ + dx, y))) ++dx;
        runs_.push_back({first, dx - 1});
    }

    const auto& B = maps_.source;
    const auto& rowSpans = spans_[static_cast<std::size_t>(row - f_)];
    std::size_t s = 0, a = 0;
    while (s < rowSpans.size() && a < runs_.size()) {
        const Span& span = rowSpans[s];
        const AcceptedRun& run = runs_[a];
        const std::int32_t L = endOf(span.left);
        const std::int32_t R = endOf(span.right);
        // The source range shrinks with the run, so a figure partly behind scenery is cut off and
        // not squeezed into the visible part. When reducing, a destination column can stand for
        // several source columns, hence the last one is found just before the start of the next.
        const std::int32_t sourceFirst = std::max(span.first, B[static_cast<std::size_t>(run.first)]);
        const std::int32_t sourceLast =
            std::min(span.last, (Wd_ < W_ ? B[static_cast<std::size_t>(run.last) + 1] - 1 : B[static_cast<std::size_t>(run.last)]));
        const std::int32_t destinationFirst = std::max(L, run.first);
        const std::int32_t destinationLast = std::min(run.last, R);
        if (sourceFirst <= sourceLast && destinationFirst <= destinationLast)
            resample(sourceFirst, sourceLast - sourceFirst + 1, destinationFirst, destinationLast - destinationFirst + 1, y, row);
        // At least one of the two is true, so the walk always advances; both are when the ends
        // coincide.
        const bool runFinished = run.last <= R;
        const bool spanFinished = R <= run.last;
        // The game's scaler pushed the source columns of the rest of the row out of reach after
        // a run that ended exactly on a span's end, in seven of every eight source rows of a
        // strong magnification: a figure partly behind scenery then lost the pieces right of
        // the scenery's edge. Runs here always start from their own source columns.
        if (runFinished) ++a;
        if (spanFinished) ++s;
    }
}

void ScaleJob::resample(std::int32_t a, std::int32_t n, std::int32_t destinationFirst, std::int32_t m,
                        std::int32_t y, std::int32_t row) {
    // The restored index refers to the stored layout, hence storedColumn, and its write comes
    // second so that it can replace the plain one.
    const auto put = [&](std::int32_t i, std::int32_t scan) {
        if (scan < 0 || scan >= W_) return; // the distributions stay inside the range; a guard only
        const std::int32_t x = x0_ + destinationFirst + i;
        target_.write(x, y, rowBuffer_[static_cast<std::size_t>(scan)]);
        if (target_.writeRestored) target_.writeRestored(x, y, row * W_ + storedColumn(scan));
    };
    if (n == m) {
        for (std::int32_t i = 0; i < m; ++i) put(i, a + i);
    } else if (n > m) {
        // One source column is chosen per destination column, near the middle of its group: 5
        // columns into 2 give q = 2, p = 1 and take offsets 1 and 4.
        const std::int32_t q = n / m, p = n - q * m;
        std::int32_t u = q / 2;
        std::int64_t error = m - p;
        for (std::int32_t i = 0; i < m; ++i) {
            if (error < 0) {
                put(i, a + u + 1);
                error += 2 * std::int64_t{m - p};
                u += q + 1;
            } else {
                put(i, a + u);
                error -= 2 * std::int64_t{p};
                u += q;
            }
        }
    } else {
        // Each source column repeats q times, and p of them once more: 3 columns into 8 give q =
        // 2, p = 2 and repeats of 3, 3 and 2.
        const std::int32_t q = m / n, p = m - q * n;
        std::int64_t error = -2 * std::int64_t{p};
        std::int32_t i = 0;
        for (std::int32_t j = 0; j < n && i < m; ++j) {
            std::int32_t count = q;
            if (p != 0 && error < 0) {
                count = q + 1;
                error += 2 * std::int64_t{n - p};
            } else {
                error -= 2 * std::int64_t{p};
            }
            for (std::int32_t c = 0; c < count && i < m; ++c) put(i++, a + j);
        }
    }
}

} // namespace

} // namespace vorn
