// The presenter choice and fallback, against fake presenters; the CPU scaling both presenters
// must agree with (nearest texel, overlay where opaque, black outside).

#include "game/present/frame_scaling.hpp"
#include "game/present/presentation_path.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace vorn {
namespace {

// Drives PresentationPath with two counting fakes in the GPU and GDI slots, then checks
// nearestTexel, scaleLayers and checkPresentArguments against hand-worked numbers. PathFixture
// holds the set-up: show hands a small frame to the path, the path picks a fake, and the counters
// and the log tell which one painted. A fake reports its present count as the capture width, so a
// capture can be traced back to a presenter that has painted.
struct FakePresenter final : FramePresenter {
    bool fail = false;
    int presents = 0;
    int resets = 0;
    void present(NativeWindow, std::span<const std::uint32_t>, std::span<const std::uint32_t>, std::int32_t, std::int32_t,
                 PresentRect, std::int32_t, std::int32_t, bool) override {
        if (fail) throw std::runtime_error("GPU initialization failed (2289696773)");
        ++presents;
    }
    CapturedFrame readCapture() override { return {presents, 0, {}}; }
    void reset() override { ++resets; }
};

struct PathFixture {
    FakePresenter* gpu = new FakePresenter;
    FakePresenter* gdi = new FakePresenter;
    std::vector<std::string> log;
    // The path takes ownership of both fakes, so gpu and gdi stay valid for as long as the fixture
    // lives. log is declared before path because members are destroyed in reverse order and the
    // callback writes to log through this.
    PresentationPath path{std::unique_ptr<FramePresenter>(gpu), std::unique_ptr<FramePresenter>(gdi),
                          [this](const std::string& line) { log.push_back(line); }};
    std::vector<std::uint32_t> layer = std::vector<std::uint32_t>(4, 0);
    bool show(bool smooth) { return path.present(smooth, nullptr, layer, layer, 2, 2, {0, 0, 4, 4}, 4, 4, false); }
};

TEST(PresentationPathTest, UsesTheGpuOnlyWhileSmoothScalingIsOn) {
    PathFixture f;
    EXPECT_TRUE(f.show(true));
    EXPECT_FALSE(f.show(false));
    EXPECT_EQ(f.gpu->presents, 1);
    EXPECT_EQ(f.gdi->presents, 1);
    EXPECT_TRUE(f.log.empty());
}

TEST(PresentationPathTest, GpuFailureLogsResetsAndPaintsThroughGdiThenRetries) {
    PathFixture f;
    f.gpu->fail = true;
    EXPECT_FALSE(f.show(true));
    ASSERT_EQ(f.log.size(), 1u);
    // The fixed prefix is followed by the what() text of the exception thrown in
    // FakePresenter::present.
    EXPECT_EQ(f.log[0], "GPU presentation unavailable; cached restoration continues through GDI: GPU initialization failed (2289696773)");
    EXPECT_EQ(f.gpu->resets, 1);
    EXPECT_EQ(f.gdi->presents, 1);
    EXPECT_EQ(f.path.readCapture().width, 1); // the GDI presenter's capture
    f.gpu->fail = false;
    EXPECT_TRUE(f.show(true));
    EXPECT_EQ(f.gpu->presents, 1);
    EXPECT_EQ(f.path.readCapture().width, 1);
}

TEST(PresentationPathTest, CaptureBeforeAnyPresentFails) {
    PathFixture f;
    // The fakes' readCapture does not throw, so this exception comes from the path itself.
    EXPECT_THROW(f.path.readCapture(), std::runtime_error);
}

TEST(FrameScalingTest, NearestTexelMapping) {
    struct Case {
        std::int32_t position, start, size, texels, expected;
    };
    // The expected texel is (2 * (position - start) + 1) * texels / (2 * size), rounded down and
    // held within 0 to texels - 1. Pixel 12 of 800 gives 25 * 512 / 1600 = 8 exactly, while pixel
    // 11 gives 7.36 and so 7.
    for (const Case& c : {Case{0, 0, 1024, 512, 0}, Case{1, 0, 1024, 512, 0}, Case{2, 0, 1024, 512, 1},
                          Case{1023, 0, 1024, 512, 511}, Case{12, 0, 800, 512, 8}, Case{11, 0, 800, 512, 7},
                          Case{799, 0, 800, 512, 511}, Case{9, 9, 750, 384, 0}, Case{758, 9, 750, 384, 383},
                          Case{5, 9, 750, 384, 0}, Case{900, 9, 750, 384, 383}, Case{0, 0, 100, 512, 2}}) {
        EXPECT_EQ(nearestTexel(c.position, c.start, c.size, c.texels), c.expected) << c.position << " in " << c.size;
    }
}

TEST(FrameScalingTest, OverlayWinsWhereOpaqueAndBarsAreBlack) {
    // 2 × 1 picture scaled into the middle 4 × 2 of a 6 × 2 canvas.
    const std::vector<std::uint32_t> image{0x00112233u, 0x00445566u};
    // Alpha 0x7F lies just below the opaque threshold and 0x80 on it, so canvas columns 1 and 2
    // show the image and columns 3 and 4 the overlay.
    const std::vector<std::uint32_t> overlay{0x7FFFFFFFu, 0x80ABCDEFu};
    std::vector<std::uint32_t> canvas;
    scaleLayers(image, overlay, 2, 1, {1, 0, 5, 2}, 6, 2, canvas);
    const std::vector<std::uint32_t> row{0xFF000000u, 0xFF112233u, 0xFF112233u, 0xFFABCDEFu, 0xFFABCDEFu, 0xFF000000u};
    EXPECT_EQ(std::vector<std::uint32_t>(canvas.begin(), canvas.begin() + 6), row);
    EXPECT_EQ(std::vector<std::uint32_t>(canvas.begin() + 6, canvas.end()), row);
}

TEST(FrameScalingTest, RejectsWrongDimensions) {
    const std::vector<std::uint32_t> four(4), three(3);
    EXPECT_NO_THROW(checkPresentArguments(four, four, 2, 2, 1, 1));
    for (auto [image, overlay, w, h, bw, bh] :
         {std::tuple{&four, &four, 0, 2, 1, 1}, std::tuple{&four, &four, 2, 2, 0, 1}, std::tuple{&four, &four, 2, 2, 1, -1},
          std::tuple{&three, &four, 2, 2, 1, 1}, std::tuple{&four, &three, 2, 2, 1, 1}}) {
        try {
            checkPresentArguments(*image, *overlay, w, h, bw, bh);
            ADD_FAILURE();
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "invalid GPU presentation dimensions");
        }
    }
}

} // namespace
} // namespace vorn
