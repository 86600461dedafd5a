#include "game/movie/movie_transition.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace vorn {

namespace {

// Rectangles are (top, left, bottom, right). Step coordinates grow with the step number, so
// they are held in 64 bits: a step number near 2^31 times a stride would overflow 32.
struct Box {
    std::int64_t top = 0, left = 0, bottom = 0, right = 0;
};

// One copy as it lands on the canvas after clipping; rows == 0 means nothing is copied.
struct ClippedCopy {
    std::int64_t sourceTop = 0, sourceLeft = 0, targetTop = 0, targetLeft = 0, rows = 0, columns = 0;
    bool operator==(const ClippedCopy&) const = default;
};

class TransitionDrawer {
public:
    TransitionDrawer(const FrameBuffer& picture, MovieCanvas canvas) : picture_(picture), canvas_(canvas) {
        drawable_ = picture.width >= canvas.width && picture.height >= canvas.height &&
                    picture.pixels.size() >= static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height);
    }

    // The source is clipped to the picture's top, left and bottom only; its right edge just
    // limits where copying may start, and the width copied comes from the destination. This
    // is how the stored movies were drawn, so the clipping is kept exactly.
    ClippedCopy clip(Box source, Box target) const {
        const std::int64_t width = canvas_.width, height = canvas_.height;
        source.top = std::max<std::int64_t>(source.top, 0);
        source.left = std::max<std::int64_t>(source.left, 0);
        source.bottom = std::min(source.bottom, height);
        target.top = std::max<std::int64_t>(target.top, 0);
        target.left = std::max<std::int64_t>(target.left, 0);
        target.bottom = std::min(target.bottom, height);
        target.right = std::min(target.right, width);
        if (source.top >= source.bottom || source.left >= std::min(source.right, width)) return {};
        if (target.top >= target.bottom || target.left >= target.right) return {};
        return {source.top,
                source.left,
                target.top,
                target.left,
                std::min(height - source.top, target.bottom - target.top),
                std::min(width - source.left, target.right - target.left)};
    }

    void add(const Box& source, const Box& target) {
        const ClippedCopy copy = clip(source, target);
        if (copy.rows > 0) current_.push_back(copy);
    }
    void add(const Box& both) { add(both, both); }

    // Runs the copies gathered for one step unless they repeat the step before: drawing the
    // same copies again from the same picture cannot change the canvas.
    void finishStep() {
        if (current_ != previous_) {
            for (const ClippedCopy& copy : current_) run(copy);
            previous_.swap(current_);
        }
        current_.clear();
    }

    void copyWhole(const Box& box) {
        const ClippedCopy copy = clip(box, box);
        if (copy.rows > 0) run(copy);
    }

private:
    void run(const ClippedCopy& copy) const {
        if (!drawable_) return;
        const auto columns = static_cast<std::size_t>(copy.columns);
        for (std::int64_t i = 0; i < copy.rows; ++i) {
            const std::uint8_t* from = picture_.pixels.data() +
                                       static_cast<std::size_t>((copy.sourceTop + i) * picture_.width + copy.sourceLeft);
            std::uint8_t* to = canvas_.pixels + static_cast<std::size_t>((copy.targetTop + i) * canvas_.width + copy.targetLeft);
            std::memcpy(to, from, columns);
        }
    }

    const FrameBuffer& picture_;
    MovieCanvas canvas_;
    bool drawable_ = false;
    std::vector<ClippedCopy> current_, previous_;
};

// Strides and centre of a frame's steps, in signed integers truncating toward zero. The
// divisor 2h + 2 is taken in 64 bits: for a hold time near 2^31 it does not fit in 32.
struct StepGeometry {
    std::int64_t T, L, B, R, h;
    std::int64_t cs, rs, cf, rf, cx, cy;

    StepGeometry(const MovieRectangle& r, std::int32_t holdTime)
        : T(r.top), L(r.left), B(r.bottom), R(r.right), h(holdTime) {
        cs = (R - L) / (2 * h + 2) + 1;
        rs = (B - T) / (2 * h + 2) + 1;
        cf = (R - L) / h + 1;
        rf = (B - T) / h + 1;
        cx = (L + R) / 2;
        cy = (T + B) / 2;
    }
};

void gatherStep(TransitionDrawer& d, std::int32_t transition, const StepGeometry& g, std::int64_t u) {
    const std::int64_t w = u + 1;
    const std::int64_t T = g.T, L = g.L, B = g.B, R = g.R;
    switch (transition) {
    case 0:
        d.add({T, L + u * g.cs, B, L + w * g.cs});
        d.add({T, R - w * g.cs, B, R - u * g.cs});
        break;
    case 1:
        d.add({T, g.cx - w * g.cs, B, g.cx - u * g.cs});
        d.add({T, g.cx + u * g.cs, B, g.cx + w * g.cs});
        break;
    case 2:
        d.add({T + u * g.rs, L, T + w * g.rs, R});
        d.add({B - w * g.rs, L, B - u * g.rs, R});
        d.add({T, R - w * g.cs, B, R - u * g.cs});
        d.add({T, L + u * g.cs, B, L + w * g.cs});
        break;
    case 3:
        d.add({g.cy - w * g.rs, g.cx - w * g.cs, g.cy + w * g.rs, g.cx + w * g.cs});
        break;
    case 4:
        d.add({B - w * g.rf, L, B, R}, {T, L, T + w * g.rf, R});
        break;
    case 5:
        d.add({T, L, T + w * g.rf, R}, {B - w * g.rf, L, B, R});
        break;
    case 6:
        d.add({T, R - w * g.cf, B, R}, {T, L, B, L + w * g.cf});
        break;
    case 7:
        d.add({T, L, B, L + w * g.cf}, {T, R - w * g.cf, B, R});
        break;
    case 8:
        d.add({T + u * g.rf, L, T + w * g.rf, R});
        break;
    case 9:
        d.add({B - w * g.rf, L, B - u * g.rf, R});
        break;
    case 10:
        d.add({T, L + u * g.cf, B, L + w * g.cf});
        break;
    case 11:
        d.add({T, R - w * g.cf, B, R - u * g.cf});
        break;
    case 12:
        for (std::int64_t k = 0; k < B - T; k += g.h + 1) d.add({T + k, L, T + k + w, R});
        break;
    default:
        break;
    }
    d.finishStep();
}

// From this step on every moving edge lies beyond all fixed edges and the canvas, on the
// side it moves to, so every clipped copy is the same as at this step. Edges move by at
// least one pixel a step and start within the largest fixed coordinate.
std::uint64_t firstSettledStep(const MovieRectangle& r, MovieCanvas canvas) {
    std::int64_t extent = std::max<std::int64_t>(canvas.width, canvas.height);
    for (std::int64_t edge : {r.top, r.left, r.bottom, r.right}) extent = std::max(extent, std::abs(edge));
    return static_cast<std::uint64_t>(2 * extent + 2);
}

} // namespace

std::uint64_t drawMovieTransition(const FrameBuffer& picture, MovieCanvas canvas, const MovieFrame& frame,
                                  std::int32_t holdTime, std::uint64_t elapsed, std::uint64_t step) {
    const MovieRectangle& r = frame.update;
    if (r.empty()) return step;
    const auto hold = static_cast<std::uint64_t>(holdTime);
    TransitionDrawer drawer(picture, canvas);
    if (frame.transition >= 16 || elapsed >= hold) {
        if (step <= hold) drawer.copyWhole({r.top, r.left, r.bottom, r.right});
        return hold + 1;
    }
    if (step > elapsed) return step;
    const StepGeometry geometry(r, holdTime);
    const std::uint64_t settled = firstSettledStep(r, canvas);
    for (std::uint64_t u = step; u <= elapsed; ++u) {
        if (u > settled) u = elapsed; // the steps in between repeat this one
        gatherStep(drawer, frame.transition, geometry, static_cast<std::int64_t>(u));
    }
    return elapsed + 1;
}

} // namespace vorn
