// The runner's picture step and what its mouse-downs hit in the picture of the moment.

#include "tests/support/render_world.hpp"
#include "tools/runner/headless_runner.hpp"
#include "tools/runner/render_step.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace vorn::testing {
namespace {

// Drives the headless runner with the same text commands a script would use, then checks its
// printed report, the files it wrote and the pointer fields left in the host. Both tests boot the
// runner first and then open a stage and choose its flat directly on the host, so the picture has
// known buttons but no set view.
TEST(RenderStep, WritesThePictureAndListsItsRegions) {
    RenderWorld world; // only for its game folder
    std::ostringstream out;
    HeadlessRunner runner(world.folder(), out);
    runner.boot();
    runner.host().openEntity("panel.stg", ContextKind::stage, false);
    runner.host().currentFlat = "panel";
    TempFolder pictures;
    const std::filesystem::path image = pictures / "frame.png", map = pictures / "regions.png";
    runner.step("render " + image.string() + " " + map.string());
    EXPECT_NE(out.str().find("render width=512 height=384 image="), std::string::npos);
    // Rectangles are printed as left, top, right, bottom, in the order of the frame's regions.
    EXPECT_NE(out.str().find(" regions=2\nregion kind=button name=look rect=40,320,120,360\n"
                             "region kind=button name=quit rect=400,320,480,360\n"),
              std::string::npos)
        << out.str();
    ASSERT_TRUE(std::filesystem::exists(image));
    ASSERT_TRUE(std::filesystem::exists(map));
    // A PNG of the whole picture: the signature, then IHDR with 512 × 384, 8-bit RGB.
    for (const std::filesystem::path& picture : {image, map}) {
        std::ifstream file(picture, std::ios::binary);
        // 26 bytes are 8 of signature, 4 of length, 4 of type, 4 each of width and height, and one
        // each of bit depth and colour type. The expected string needs its explicit length because
        // it contains zero bytes.
        std::string head(26, '\0');
        file.read(head.data(), 26);
        EXPECT_EQ(head, std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x02\0\0\0\x01\x80\x08\x02", 26))
            << picture;
    }

    // One or two paths are accepted. None or three are refused while the step is parsed, before
    // anything is drawn.
    EXPECT_THROW(parseRunnerStep("render"), RunnerUsageError);
    EXPECT_THROW(parseRunnerStep("render a.png b.png c.png"), RunnerUsageError);
}

TEST(RenderStep, MouseDownHitsWhatThePictureShows) {
    RenderWorld world;
    std::ostringstream out;
    HeadlessRunner runner(world.folder(), out);
    runner.boot();
    runner.host().openEntity("panel.stg", ContextKind::stage, false);
    runner.host().currentFlat = "panel";
    runner.step("mousedown 50 330");
    EXPECT_EQ(runner.host().pointerKind, "button");
    EXPECT_EQ(runner.host().pointerName, "look");
    runner.step("mousedown 300 300");
    EXPECT_EQ(runner.host().pointerKind, "flat");
    EXPECT_EQ(runner.host().pointerName, "panel");
    // The point lies in the view's area, where no set is open, so it counts as scene with the name
    // "none".
    runner.step("mousedown 10 10");
    EXPECT_EQ(runner.host().pointerKind, "scene");
    EXPECT_EQ(runner.host().pointerName, "none");
    runner.step("mousedown 600 10");
    EXPECT_EQ(runner.host().pointerKind, "none");
    // The miss at x 600 cleared the kind, so the button is pressed again. The idle step must then
    // leave the pointer's target as it was.
    runner.step("mousedown 50 330");
    runner.step("idle");
    EXPECT_EQ(runner.host().pointerKind, "button");
    EXPECT_EQ(runner.host().pointerName, "look");
}

} // namespace
} // namespace vorn::testing
