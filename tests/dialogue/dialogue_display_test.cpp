// The conversation picture and its overlays: the puppet's layers and overlay cel, the clip
// of the portrait rows, the palette taken from the scene, the line clock, the reply rows with
// their highlight and keyboard frame, the caption box and the reply hit test.

#include "game/dialogue/dialogue_display.hpp"
#include "game/dialogue/puppet_render.hpp"
#include "game/formats/sprite.hpp"
#include "game/host/game_host.hpp"
#include "tests/dialogue/conversation.hpp"
#include "tests/support/failure_message.hpp"
#include "tests/support/fixture_game.hpp"
#include "tools/authoring/frame_writer.hpp"
#include "tools/authoring/puppet_writer.hpp"
#include "tools/authoring/set_writer.hpp"
#include "tools/authoring/sprite_writer.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::failureOf;

// ---- Fixtures.

Bytes solidCel(std::int32_t width, std::int32_t height, std::uint8_t value, std::int32_t originX = 0,
               std::int32_t originY = 0) {
    // The mask is 1 throughout, so the whole rectangle is drawn and a test can work out from place
    // and size exactly which pixels it covers.
    authoring::SpriteImage image;
    image.width = width;
    image.height = height;
    image.originX = originX;
    image.originY = originY;
    image.pixels.assign(static_cast<std::size_t>(width * height), value);
    image.mask.assign(image.pixels.size(), 1);
    return authoring::encodeSprite(image);
}

// A cel whose pixels all differ (for the restoration, which leaves flat colour alone).
Bytes patternCel(std::int32_t width, std::int32_t height, std::uint8_t seed) {
    authoring::SpriteImage image;
    image.width = width;
    image.height = height;
    // Values stay within 20 to 219, the entries that the restoration test gives a noisy skin tone.
    // Since 37 and 200 share no factor, the sequence repeats only after 200 pixels; the seed
    // shifts its start, so seed 1 begins 31, 68.
    for (std::int32_t i = 0; i < width * height; ++i) image.pixels.push_back(static_cast<std::uint8_t>((i * 37 + seed * 11) % 200 + 20));
    image.mask.assign(image.pixels.size(), 1);
    return authoring::encodeSprite(image);
}

// Palette entry i is 0x0100 × i + 7: every entry distinct from the grey background and black.
authoring::PuppetDesign designWithPalette() {
    authoring::PuppetDesign design;
    // The restoration tests spell this name in their cache keys ("puppet:Ferryman"), so changing
    // it here means changing it there.
    design.name = "Ferryman";
    for (std::uint32_t i = 0; i < 256; ++i) design.palette[i] = 0x000100 * i + 7;
    return design;
}

// The design is written to bytes and parsed back, so tests draw from a puppet with real record
// numbers in its cels, as the game would load it.
std::shared_ptr<const Puppet> puppetOf(const authoring::PuppetDesign& design) {
    const Bytes file = authoring::writePuppet(design);
    return std::make_shared<const Puppet>(parsePuppet(parseContainer({file.data(), file.size()})));
}

// A track entry is stored as cel, y, x, while this function takes x before y. The other layers get
// cel -1, which draws nothing; a test that wants one of them must fill in its entry afterwards.
TrackFrame frameWithLayer0(std::int32_t cel, std::int32_t x, std::int32_t y) {
    TrackFrame frame{};
    for (TrackEntry& entry : frame) entry.cel = -1;
    frame[0] = {cel, y, x};
    return frame;
}

// Only the final index is range-checked. An x of 512 is not refused but reads column 0 of the next
// row, so callers must keep x within 0 to 511.
std::uint32_t pixelAt(const std::vector<std::uint32_t>& picture, std::int32_t x, std::int32_t y) {
    return picture.at(static_cast<std::size_t>(y) * puppetPictureWidth + static_cast<std::size_t>(x));
}

std::vector<std::uint32_t> render(const Puppet& puppet, std::optional<std::size_t> line, std::size_t frame,
                                  std::span<const std::uint32_t> backdrop = {}, bool skipLayer0 = false,
                                  std::span<const std::uint32_t> palette = {}, PuppetRestoration restoration = {}) {
    // An empty backdrop leaves the plain background and an empty palette means the puppet's own,
    // so a test states just what it varies. No line at all selects the stance.
    return renderPuppet(puppet, line, frame, backdrop, skipLayer0, palette, restoration);
}

// One scene whose standing view, facing north, is an 8 × 4 picture of the values 10 + x + 8y.
std::shared_ptr<const SceneSet> patternSet(std::uint32_t paletteBase) {
    authoring::IndexedFrame view;
    view.width = 8;
    view.height = 4;
    for (std::int32_t i = 0; i < 32; ++i) view.pixels.push_back(static_cast<std::uint8_t>(10 + i));
    authoring::AuthoredSet set;
    set.defaultStandpoint = {0, 0, facingNorth};
    set.script = {7};
    set.scriptName = "quay";
    set.scenes = {{0, 0, "Quay", {8}, false, 0}};
    // Both turns carry the same single picture, so it makes no difference which of them the
    // standing view is taken from.
    set.transitions = {{{0, 0, facingNorth}, {0, 0, facingEast}, {authoring::encodeFrame(view)}, {}},
                       {{0, 0, facingEast}, {0, 0, facingNorth}, {authoring::encodeFrame(view)}, {}}};
    // Colours count up from the base, so a drawn pixel tells its index: with base 0xAA0000, view
    // value 19 shows as 0xAA0013.
    for (std::uint32_t i = 0; i < 256; ++i) set.palettes[0][i] = paletteBase + i;
    const Bytes file = authoring::writeSetFile(set);
    return std::make_shared<const SceneSet>(parseSceneSet(parseContainer({file.data(), file.size()})));
}

// Records every call; text is 10 pixels per byte unless a test says otherwise.
class FakeCanvas : public OverlayCanvas {
public:
    struct Text {
        std::string text;
        PictureRect clip;
        std::int32_t baseline = 0;
        std::uint32_t colour = 0;
        friend bool operator==(const Text&, const Text&) = default;
    };
    struct Outline {
        PictureRect rect;
        std::uint32_t colour = 0;
        bool invert = false;
        friend bool operator==(const Outline&, const Outline&) = default;
    };
    void drawText(const std::string& text, PictureRect clip, std::int32_t baselineY, std::uint32_t colour) override {
        texts.push_back({text, clip, baselineY, colour});
    }
    std::int32_t measureText(const std::string& text) override {
        return static_cast<std::int32_t>(text.size()) * pixelsPerByte;
    }
    void outlineRect(PictureRect rect, std::uint32_t colour, bool invert) override {
        outlines.push_back({rect, colour, invert});
    }
    void fillRect(PictureRect rect, std::uint32_t colour) override { fills.push_back({rect, colour}); }

    // A test changes this to place a text exactly on a width limit: 99 bytes at 5 pixels measure
    // 495.
    std::int32_t pixelsPerByte = 10;
    std::vector<Text> texts;
    std::vector<Outline> outlines;
    std::vector<std::pair<PictureRect, std::uint32_t>> fills;
};

// Right and bottom are exclusive. The box covers rows 224 to 263 and ends where the first reply
// row begins, at 264.
const PictureRect captionBox{0, 224, 512, 264};

// The display tells requests apart by id, so a test that means a new line must pass a new id even
// when the text is the same. Replies are numbered from 1 in the order given, so {"Yes", "No"}
// carry the values 1 and 2.
DialogueRequest request(std::int32_t kind, std::uint64_t id, std::string text = {},
                        std::vector<std::string> choices = {}) {
    DialogueRequest result;
    result.kind = kind;
    result.id = id;
    result.text = std::move(text);
    for (std::size_t i = 0; i < choices.size(); ++i) result.choices.push_back({choices[i], static_cast<std::int32_t>(i + 1)});
    result.present = true;
    return result;
}

// ---- renderPuppet.

TEST(PuppetRender, ALineWithoutATrackDrawsTheStanceWithEachLayersFirstCel) {
    authoring::PuppetDesign design = designWithPalette();
    design.layers[0] = {10, 20, {solidCel(2, 2, 1), solidCel(2, 2, 2)}, std::nullopt};
    design.layers[3] = {100, 50, {solidCel(1, 1, 3), solidCel(1, 1, 4)}, std::nullopt};
    design.lines = {{"still", "Still", {}, {}, 0}};
    const auto puppet = puppetOf(design);
    for (const std::optional<std::size_t> line : {std::optional<std::size_t>{0}, std::optional<std::size_t>{}}) {
        const auto picture = render(*puppet, line, 7);
        EXPECT_EQ(pixelAt(picture, 10, 20), puppet->palette[1]);
        EXPECT_EQ(pixelAt(picture, 11, 21), puppet->palette[1]);
        EXPECT_EQ(pixelAt(picture, 100, 50), puppet->palette[3]);
        EXPECT_EQ(pixelAt(picture, 12, 20), puppetBackgroundColour);
        EXPECT_EQ(pixelAt(picture, 0, 383), puppetBackgroundColour);
    }
}

TEST(PuppetRender, TheTrackFrameGivesCelAndPlaceAndHoldsItsLastFrame) {
    authoring::PuppetDesign design = designWithPalette();
    design.layers[0] = {0, 0, {solidCel(1, 1, 1), solidCel(1, 1, 2)}, std::nullopt};
    design.lines = {{"nod", "Nod", {}, {frameWithLayer0(0, 10, 20), frameWithLayer0(1, 30, 40)}, 0}};
    const auto puppet = puppetOf(design);
    struct Case {
        std::size_t frame;
        std::int32_t x, y;
        std::uint8_t colour;
    };
    // The track has two frames, 0 and 1; frames 2 and 100000 lie beyond it and must look like
    // frame 1.
    for (const Case& c : {Case{0, 10, 20, 1}, Case{1, 30, 40, 2}, Case{2, 30, 40, 2}, Case{100000, 30, 40, 2}}) {
        SCOPED_TRACE(c.frame);
        const auto picture = render(*puppet, 0, c.frame);
        EXPECT_EQ(pixelAt(picture, c.x, c.y), puppet->palette[c.colour]);
        EXPECT_EQ(pixelAt(picture, 0, 0), puppetBackgroundColour); // the stance's place is not drawn
    }
}

// Layers 1 to 4 each cross one edge of the portrait area by a single pixel, so both an edge
// clipped too early and one clipped too late are caught. The overlay cel is placed on its own,
// with its corner at (256, 324), and may use the rows below 263.
TEST(PuppetRender, PortraitLayersStopAtColumn511AndRow263WhileTheOverlayCelReachesRow383) {
    authoring::PuppetDesign design = designWithPalette();
    // Layer 1: three columns from x 510 (the third would be x 512); layer 2: two from x −1.
    design.layers[1] = {510, 100, {solidCel(3, 1, 5)}, std::nullopt};
    design.layers[2] = {-1, 110, {solidCel(2, 1, 6)}, std::nullopt};
    // Layer 3: two rows from y 263 (the second would be y 264); layer 4: two from y −1.
    design.layers[3] = {200, 263, {solidCel(1, 2, 7)}, std::nullopt};
    design.layers[4] = {220, -1, {solidCel(1, 2, 8)}, std::nullopt};
    design.layers[0] = {450, 200, {solidCel(1, 1, 12)}, std::nullopt}; // no fill of the whole picture
    // Layer 6: a column of 70 rows at (0, 0), whose record also serves as the overlay cel.
    design.layers[6] = {0, 0, {solidCel(1, 70, 11)}, std::nullopt};
    const auto withoutOverlay = puppetOf(design);
    // A cel's record number is known only after the puppet has been written and parsed. It is
    // therefore written once without the overlay to learn the number and again with it, which
    // relies on the writer giving that cel the same record both times.
    design.overlayCel = withoutOverlay->layers[6].cels[0];
    const auto puppet = puppetOf(design);

    const auto picture = render(*puppet, std::nullopt, 0);
    EXPECT_EQ(pixelAt(picture, 510, 100), puppet->palette[5]);
    EXPECT_EQ(pixelAt(picture, 511, 100), puppet->palette[5]);
    EXPECT_EQ(pixelAt(picture, 0, 101), puppetBackgroundColour); // x 512 does not wrap to the next row
    EXPECT_EQ(pixelAt(picture, 0, 110), puppet->palette[6]);     // x −1 is dropped, x 0 drawn
    // Column -1 of row 110 has the same buffer index as column 511 of row 109, so an unclipped
    // write would land here.
    EXPECT_EQ(pixelAt(picture, 511, 109), puppetBackgroundColour);
    EXPECT_EQ(pixelAt(picture, 200, 263), puppet->palette[7]);
    EXPECT_EQ(pixelAt(picture, 200, 264), puppetBackgroundColour);
    EXPECT_EQ(pixelAt(picture, 220, 0), puppet->palette[8]);
    // The overlay cel: 70 rows from y 324, the last 10 beyond the picture.
    EXPECT_EQ(pixelAt(picture, 256, 324), puppet->palette[11]);
    EXPECT_EQ(pixelAt(picture, 256, 383), puppet->palette[11]);
    EXPECT_EQ(pixelAt(picture, 257, 383), puppetBackgroundColour);
    // The same cel as layer 6, at the stance's place.
    EXPECT_EQ(pixelAt(picture, 0, 69), puppet->palette[11]);
    // Without the overlay cel the same pixel is background, so the column at x 256 does not come
    // from layer 6 itself.
    EXPECT_EQ(pixelAt(render(*withoutOverlay, std::nullopt, 0), 256, 383), puppetBackgroundColour);
}

// An absent cel on layer 0 does not mean an untouched picture: the whole of it, down to row 383,
// takes palette entry 0. This happens both for cel -1 and for a cel number the layer does not
// have, and skipping layer 0 suppresses the fill as well.
TEST(PuppetRender, ALayer0WithoutACelFillsThePictureWithPaletteEntry0UnlessItIsSkipped) {
    authoring::PuppetDesign design = designWithPalette();
    design.layers[0] = {0, 0, {solidCel(1, 1, 3)}, std::nullopt};
    design.layers[1] = {50, 60, {solidCel(1, 1, 4)}, std::nullopt};
    design.lines = {{"gone", "Gone", {}, {frameWithLayer0(-1, 0, 0), frameWithLayer0(5, 0, 0)}, 0}};
    // The helper leaves layer 1 without a cel, so it is set by hand, y before x, to appear at (50,
    // 60) in both frames.
    design.lines[0].track[0][1] = {0, 60, 50};
    design.lines[0].track[1][1] = {0, 60, 50};
    const auto puppet = puppetOf(design);
    // Entry 0 is changed in a copy, so the fill colour shows that the palette passed in is used
    // and not the puppet's own.
    std::vector<std::uint32_t> palette(puppet->palette.begin(), puppet->palette.end());
    palette[0] = 0x123456;
    for (const std::size_t frame : {0u, 1u}) { // cel −1, then cel 5 of a layer with one
        SCOPED_TRACE(frame);
        const auto picture = render(*puppet, 0, frame, {}, false, palette);
        EXPECT_EQ(pixelAt(picture, 0, 0), 0x123456u);
        EXPECT_EQ(pixelAt(picture, 511, 383), 0x123456u);
        EXPECT_EQ(pixelAt(picture, 50, 60), palette[4]); // later layers draw over the fill
        const auto skipped = render(*puppet, 0, frame, {}, true, palette);
        EXPECT_EQ(pixelAt(skipped, 0, 0), puppetBackgroundColour);
    }
    // With its cel, layer 0 is drawn, and skipped when asked.
    design.lines[0].track = {};
    const auto stance = puppetOf(design);
    EXPECT_EQ(pixelAt(render(*stance, 0, 0), 0, 0), stance->palette[3]);
    EXPECT_EQ(pixelAt(render(*stance, 0, 0, {}, true), 0, 0), puppetBackgroundColour);
}

TEST(PuppetRender, TheBackdropShowsUnderTheLayersAndBadSizesAreRefused) {
    authoring::PuppetDesign design = designWithPalette();
    design.layers[2] = {5, 5, {solidCel(1, 1, 9)}, std::nullopt};
    const auto puppet = puppetOf(design);
    std::vector<std::uint32_t> backdrop(puppetPicturePixels, 0xFF0A0B0C);
    // Layer 0 has no cel in this design, so it must be skipped; otherwise its fill would cover the
    // backdrop.
    const auto picture = render(*puppet, std::nullopt, 0, backdrop, true);
    EXPECT_EQ(pixelAt(picture, 0, 0), 0xFF0A0B0Cu);
    EXPECT_EQ(pixelAt(picture, 511, 383), 0xFF0A0B0Cu);
    EXPECT_EQ(pixelAt(picture, 5, 5), puppet->palette[9]);

    const std::vector<std::uint32_t> shortBackdrop(puppetPicturePixels - 1);
    EXPECT_EQ(failureOf([&] { render(*puppet, std::nullopt, 0, shortBackdrop); }), "invalid puppet backdrop");
    const std::vector<std::uint32_t> shortPalette(255);
    EXPECT_EQ(failureOf([&] { render(*puppet, std::nullopt, 0, {}, false, shortPalette); }),
              "invalid puppet render palette");
    EXPECT_EQ(failureOf([&] { render(*puppet, 3, 0); }), "invalid dialogue line");
}

// ---- Restoration of the portrait cels.

RestorationSettings restorationOn(bool temporal) {
    RestorationSettings settings;
    settings.enabled = true;
    settings.temporal = temporal;
    return settings;
}

// Restoration works on colours and not on palette indices. The puppet's own palette is used here,
// as when render gets an empty one, so the result matches what the renderer passes to the cache.
std::vector<std::uint32_t> coloursOf(const Sprite& sprite, const Puppet& puppet) {
    std::vector<std::uint32_t> colours;
    for (const std::uint8_t index : sprite.pixels) colours.push_back(puppet.palette[index]);
    return colours;
}

// The test compares cache counters and pixels: after drawing, it asks the cache for the same cel
// under the key the renderer should have used. A hit shows that name, record, size, colours, mask
// and settings agreed, because a difference in what the cache compares would add a miss instead.
TEST(PuppetRender, PortraitCelsAreDrawnFromTheCacheUnderThePuppetsName) {
    authoring::PuppetDesign design = designWithPalette();
    // A skin tone with slight noise in every channel: artwork the restoration smooths.
    for (std::uint32_t i = 20; i < 220; ++i)
        design.palette[i] = (120 + i * 7 % 16) << 16 | (100 + i * 13 % 12) << 8 | (90 + i * 5 % 16);
    design.layers[0] = {0, 0, {patternCel(16, 16, 1)}, std::nullopt};
    design.layers[1] = {100, 100, {patternCel(16, 16, 2)}, std::nullopt};
    design.layers[2] = {0, 0, {solidCel(1, 1, 3)}, std::nullopt};
    const auto first = puppetOf(design);
    // The overlay shares layer 2's record on purpose. If it went through the cache as well, the
    // counters below would come out higher than the three layers account for.
    design.overlayCel = first->layers[2].cels[0]; // the overlay is never restored
    const auto puppet = puppetOf(design);
    RestorationCache cache(1u << 26);
    const auto picture = render(*puppet, std::nullopt, 0, {}, false, {}, {&cache, restorationOn(false)});
    EXPECT_EQ(cache.snapshot().misses, 3u); // layers 0 to 2

    // The same cel asked for as the display asks gives the frame it drew.
    const std::uint32_t record = puppet->layers[1].cels[0];
    const Sprite sprite = decodeSprite(puppet->container.record(record));
    RestorationSettings settings = restorationOn(false);
    const auto restored = cache.restore("puppet:Ferryman", static_cast<std::int32_t>(record), sprite.width, sprite.height,
                                        coloursOf(sprite, *puppet), sprite.mask, settings, {});
    // This one hit is the test's own request. Drawing the overlay gave none, although its cel had
    // just been restored for layer 2.
    EXPECT_EQ(cache.snapshot().hits, 1u);
    for (std::int32_t y = 0; y < 16; ++y)
        for (std::int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(pixelAt(picture, 100 + x, 100 + y), restored->pixels[static_cast<std::size_t>(y * 16 + x)]);

    // If restoration left this cel as it was, the pixel comparison above would pass even for a
    // renderer that ignored the cache.
    EXPECT_NE(restored->pixels, coloursOf(sprite, *puppet)); // the fixture is one restoration changes

    // Three more hits, one for each of layers 0 to 2, bring the count from 1 to 4 with no new
    // miss.
    render(*puppet, std::nullopt, 0, {}, false, {}, {&cache, restorationOn(false)});
    EXPECT_EQ(cache.snapshot().misses, 3u); // drawn again from the cache
    EXPECT_EQ(cache.snapshot().hits, 4u);
    // With restoration disabled the cache must not even be asked, so both counters stand still and
    // the pixel is the plain palette colour.
    RestorationSettings off = restorationOn(false);
    off.enabled = false;
    const auto plain = render(*puppet, std::nullopt, 0, {}, false, {}, {&cache, off});
    EXPECT_EQ(cache.snapshot().hits, 4u);
    EXPECT_EQ(cache.snapshot().misses, 3u);
    EXPECT_EQ(pixelAt(plain, 100, 100), puppet->palette[sprite.pixels[0]]);
}

// A run is the stretch of frames that show the same cel, here frames 1 and 2. Its neighbours are
// the cels just before and just after it, frames 0 and 3. The renderer's choice is checked by
// repeating its request to the cache with hand-made neighbours: if they differed from the
// renderer's, the miss count would rise.
TEST(PuppetRender, TemporalRestorationPassesTheCelsAroundTheCurrentRun) {
    authoring::PuppetDesign design = designWithPalette();
    design.layers[0] = {0, 0, {patternCel(16, 12, 1), patternCel(16, 12, 2), patternCel(16, 12, 3)}, std::nullopt};
    // Cel 0 at (100, 50), cel 1 twice at (104, 52), cel 2 far away at (150, 50).
    design.lines = {{"talk", "Talk", {}, {frameWithLayer0(0, 100, 50), frameWithLayer0(1, 104, 52),
                                          frameWithLayer0(1, 104, 52), frameWithLayer0(2, 150, 50)}, 0}};
    const auto puppet = puppetOf(design);
    RestorationCache cache(1u << 26);
    render(*puppet, 0, 2, {}, false, {}, {&cache, restorationOn(true)});
    const std::uint64_t misses = cache.snapshot().misses;

    const auto& cels = puppet->layers[0].cels;
    std::vector<Sprite> sprites;
    std::vector<std::vector<std::uint32_t>> colours;
    for (const std::uint32_t record : cels) {
        sprites.push_back(decodeSprite(puppet->container.record(record)));
        colours.push_back(coloursOf(sprites.back(), *puppet));
    }
    // dx and dy are the current cel's corner minus the neighbour's: 104 - 100 = 4 and 104 - 150 =
    // -46. The distance counts frames from the one drawn, not from the edge of the run: frame 2 is
    // two after frame 0 and one before frame 3. A neighbour that lies too far away is still
    // passed, marked as not valid.
    const auto neighbour = [&](std::size_t cel, std::int32_t dx, std::int32_t dy, std::int32_t distance, bool near) {
        TemporalNeighbor result;
        result.frameIndex = static_cast<std::int32_t>(cels[cel]);
        result.width = 16;
        result.height = 12;
        result.dx = dx;
        result.dy = dy;
        result.distance = distance;
        result.pixels = colours[cel];
        result.mask = sprites[cel].mask;
        result.valid = near;
        return result;
    };
    // The current cel's corner (104, 52) lies at (4, 2) in the cel before and at (−46, 2) in the one after.
    const std::vector<TemporalNeighbor> neighbours{neighbour(0, 4, 2, 2, true), neighbour(2, -46, 2, 1, false)};
    RestorationSettings settings = restorationOn(true);
    // With neighbours the key also names the line and the layer, since the result then depends on
    // the track; without them the puppet's name alone is used, as in the loop below.
    cache.restore("puppet:Ferryman:line=0:layer=0", static_cast<std::int32_t>(cels[1]), 16, 12, colours[1],
                  sprites[1].mask, settings, neighbours);
    EXPECT_EQ(cache.snapshot().misses, misses); // the display asked for exactly this

    // At the run's ends there is no frame before (frame 0) or after (frame 3): no neighbours.
    for (const std::size_t frame : {0u, 3u}) {
        render(*puppet, 0, frame, {}, false, {}, {&cache, restorationOn(true)});
        const std::size_t cel = frame == 0 ? 0 : 2;
        RestorationSettings plain = restorationOn(true);
        // The count is taken after drawing, because drawing may add a miss of its own. Only the
        // request that follows must find its frame already there.
        const std::uint64_t before = cache.snapshot().misses;
        cache.restore("puppet:Ferryman", static_cast<std::int32_t>(cels[cel]), 16, 12, colours[cel], sprites[cel].mask,
                      plain, {});
        EXPECT_EQ(cache.snapshot().misses, before) << frame;
    }
}

// In these cases temporal restoration falls back to the plain key without neighbours. Frame 4 of
// the first case is the middle of frames 1 to 7, with a different cel four frames away on either
// side.
TEST(PuppetRender, LongRunsAndRepeatedNeighbourCelsGiveNoNeighbours) {
    struct Case {
        const char* name;
        std::vector<std::int32_t> cels; // layer 0's cel per frame
        std::size_t frame;
    };
    const std::vector<Case> cases{
        {"a run of seven", {0, 1, 1, 1, 1, 1, 1, 1, 2}, 4},
        {"the same cel on both sides", {0, 1, 0}, 1},
        {"a neighbour without a cel", {-1, 1, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        authoring::PuppetDesign design = designWithPalette();
        design.layers[0] = {0, 0, {patternCel(8, 8, 1), patternCel(8, 8, 2), patternCel(8, 8, 3)}, std::nullopt};
        std::vector<TrackFrame> track;
        // The place is the same in every frame, so distance cannot be what rules the neighbours
        // out.
        for (const std::int32_t cel : c.cels) track.push_back(frameWithLayer0(cel, 20, 20));
        design.lines = {{"run", "Run", {}, track, 0}};
        const auto puppet = puppetOf(design);
        RestorationCache cache(1u << 26);
        render(*puppet, 0, c.frame, {}, false, {}, {&cache, restorationOn(true)});
        // The chosen frame shows cel 1 in all three cases, so one request fits them all.
        const std::uint32_t record = puppet->layers[0].cels[1];
        const Sprite sprite = decodeSprite(puppet->container.record(record));
        RestorationSettings settings = restorationOn(true);
        const std::uint64_t before = cache.snapshot().misses;
        cache.restore("puppet:Ferryman", static_cast<std::int32_t>(record), 8, 8, coloursOf(sprite, *puppet), sprite.mask,
                      settings, {});
        EXPECT_EQ(cache.snapshot().misses, before);
    }
}

// ---- The display: composing.

struct DisplayScene {
    // Prepares a shown puppet with two lines but neither selects a base nor composes; a test does
    // both, in that order, once its inputs are set. Layer 0 has a cel in every frame, so no fill
    // hides the background.
    DisplayScene() {
        authoring::PuppetDesign design = designWithPalette();
        design.layers[0] = {0, 0, {solidCel(4, 4, 1)}, std::nullopt};
        design.layers[1] = {300, 10, {solidCel(2, 2, 30), solidCel(2, 2, 31), solidCel(2, 2, 32)}, std::nullopt};
        std::vector<TrackFrame> nod;  // three frames: layer 1 shows cels 0, 1, 2
        std::vector<TrackFrame> talk; // ten frames of cel 2 at (400, 10)
        for (std::int32_t f = 0; f < 3; ++f) {
            nod.push_back(frameWithLayer0(0, 0, 0));
            nod.back()[1] = {f, 10, 300};
        }
        for (std::int32_t f = 0; f < 10; ++f) {
            talk.push_back(frameWithLayer0(0, 0, 0));
            talk.back()[1] = {2, 10, 400};
        }
        // Names and texts differ, so tests can tell whether a line was found by "talk" or by
        // "Listen to me.", and which of the two a caption shows.
        design.lines = {{"nod", "Mm.", {}, nod, 0}, {"talk", "Listen to me.", {}, talk, 0}};
        puppet = puppetOf(design);
        inputs.puppet = puppet;
        inputs.puppetShown = true;
    }
    std::shared_ptr<const Puppet> puppet;
    DialogueDisplayInputs inputs;
    DialogueDisplay display;
    RestorationSettings settings;
};

// Parameters 1 and 2 give the first entry taken from the scene and the one after the last. An
// equal pair is a valid empty range, and 256 is a valid end but 257 is not. For 250 to 256, entry
// 249 stays the puppet's and entry 250 is the scene's.
TEST(DialogueDisplay, ThePaletteRangeComesFromTheSceneWhileItsBackdropShows) {
    struct Case {
        std::int16_t first, end;
        std::int32_t firstTaken, endTaken; // entries [firstTaken, endTaken) from the scene
        const char* failure;
    };
    const std::vector<Case> cases{
        {0, 256, 0, 256, nullptr}, {0, 128, 0, 128, nullptr}, {5, 5, 0, 0, nullptr}, {250, 256, 250, 256, nullptr},
        {0, 257, 0, 0, "invalid puppet palette range"},  {-1, 4, 0, 0, "invalid puppet palette range"},
        {9, 8, 0, 0, "invalid puppet palette range"},
    };
    const auto set = patternSet(0xAA0000); // entries 0 and 255 read as black and white
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.end));
        DisplayScene scene;
        scene.inputs.set = set;
        scene.inputs.standpoint = {0, 0, facingNorth};
        scene.inputs.sceneBackdrop = true;
        scene.inputs.parameters[0] = c.first;
        scene.inputs.parameters[1] = c.end;
        scene.display.selectBase(0);
        const std::string failure = failureOf([&] { scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0); });
        if (c.failure != nullptr) {
            EXPECT_EQ(failure, c.failure);
            // A refused range must not leave a picture that looks finished.
            EXPECT_FALSE(scene.display.ready());
            continue;
        }
        ASSERT_EQ(failure, "no error");
        for (std::int32_t i = 0; i < 256; ++i) {
            const bool taken = i >= c.firstTaken && i < c.endTaken;
            const std::size_t at = static_cast<std::size_t>(i);
            ASSERT_EQ(scene.display.palette()[at], taken ? set->palettes[0][at] : scene.puppet->palette[at]) << i;
        }
    }

    // Without the backdrop word, the scene's colours stay out.
    DisplayScene scene;
    // The range asks for all 256 entries, but the backdrop flag is still off, so entry 20 must
    // stay the puppet's.
    scene.inputs.set = set;
    scene.inputs.parameters[1] = 256;
    scene.display.selectBase(0);
    scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0);
    EXPECT_EQ(scene.display.palette()[20], scene.puppet->palette[20]);
}

TEST(DialogueDisplay, TheSceneBackdropIsTheStandingViewStretchedOverTheViewArea) {
    DisplayScene scene;
    scene.inputs.set = patternSet(0xAA0000);
    scene.inputs.standpoint = {0, 0, facingNorth};
    scene.inputs.sceneBackdrop = true;
    scene.inputs.parameters[1] = 256; // the scene's colours throughout
    scene.display.selectBase(0);
    scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0);
    ASSERT_TRUE(scene.display.ready());
    const auto& picture = scene.display.picture();
    // Picture (x, y) shows view (x × 8 / 512, y × 4 / 264), the value 10 + column + 8 × row.
    struct Point {
        std::int32_t x, y;
        std::uint32_t value;
    };
    // Both scales round down. Point (200, 140) falls in column 3 and row 2, giving 10 + 3 + 16 =
    // 29; (63, 65) is the last point of the first cell and (64, 66) the first of the next one
    // across and down. Point (0, 0) also shows that layer 0's cel, which would cover it, is left
    // out.
    for (const Point& p : {Point{0, 0, 10}, Point{63, 65, 10}, Point{64, 66, 19}, Point{511, 263, 41}, Point{200, 140, 29}})
        EXPECT_EQ(pixelAt(picture, p.x, p.y), 0xAA0000u + p.value) << p.x << "," << p.y;
    EXPECT_EQ(pixelAt(picture, 0, 264), 0xFF000000u); // below the view: opaque black
    EXPECT_EQ(pixelAt(picture, 511, 383), 0xFF000000u);
    // Layer 0 is left out over the scene; layer 1 is drawn.
    EXPECT_EQ(pixelAt(picture, 300, 10), 0xAA0000u + 30);
}

TEST(DialogueDisplay, ReplyColourFontAndTheChoiceColourRange) {
    DisplayScene scene;
    scene.inputs.parameters[2] = 40;
    scene.inputs.parameters[5] = 16;
    scene.display.selectBase(0);
    scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0);
    EXPECT_EQ(scene.display.replyColour(), scene.puppet->palette[40]);
    EXPECT_TRUE(scene.display.digitalFace());
    for (const std::int16_t bad : {std::int16_t{256}, std::int16_t{-1}}) {
        scene.inputs.parameters[2] = bad;
        // The last argument forces a new picture even if line, frame and request are unchanged, so
        // the colour check is reached. The bad values are one past the last palette entry and one
        // before the first.
        EXPECT_EQ(failureOf([&] { scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0, true); }),
                  "invalid puppet choice colour");
    }
}

// Composing without a base or a puppet is not an error; it just gives no picture. Hiding the
// puppet goes further and forgets the base, so showing it again is not enough: selectBase must be
// called before the next picture.
TEST(DialogueDisplay, NothingIsComposedWithoutAPuppetOrABaseAndAHiddenPuppetResetsTheDisplay) {
    DisplayScene scene;
    scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0);
    EXPECT_FALSE(scene.display.ready()); // no base selected
    scene.display.selectBase(0);
    DialogueDisplayInputs none = scene.inputs;
    none.puppet = nullptr;
    scene.display.compose(none, scene.settings, nullptr, 1.0);
    EXPECT_FALSE(scene.display.ready());
    scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0);
    EXPECT_TRUE(scene.display.ready());
    EXPECT_EQ(scene.display.picture().size(), puppetPicturePixels);

    scene.inputs.puppetShown = false;
    // Changed in the same call that hides the puppet, so the face read below can only come from
    // that call.
    scene.inputs.parameters[5] = 16;
    scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0);
    EXPECT_FALSE(scene.display.ready());
    EXPECT_TRUE(scene.display.picture().empty());
    EXPECT_FALSE(scene.display.base().has_value());
    EXPECT_TRUE(scene.display.digitalFace()); // the colours are taken before the picture is dropped
    scene.inputs.puppetShown = true;
    scene.display.compose(scene.inputs, scene.settings, nullptr, 2.0);
    EXPECT_FALSE(scene.display.ready()); // until the application selects a base again
}

// Frames advance at 30 a second and stop at the last one. The base keeps its own clock while a
// line plays over it, and a line's clock starts when its request is first composed, so the two
// never disturb each other.
TEST(DialogueDisplay, TheBaseAndThePlayingLineRunOnTheirOwnClocks) {
    DisplayScene scene;
    DialogueDisplay& display = scene.display;
    display.selectBase(0);
    // Composes at the given time in seconds and returns the line and frame shown. Calls must go in
    // time order, because the first one after a new base or line sets the start of that clock.
    const auto at = [&](double now) {
        display.compose(scene.inputs, scene.settings, nullptr, now);
        return std::make_pair(display.shownLine(), display.shownFrame());
    };
    using Shown = std::pair<std::optional<std::size_t>, std::size_t>;
    // selectBase takes no time, so the base starts at frame 0 here, at 10.0, when it is first
    // composed.
    EXPECT_EQ(at(10.0), Shown(0, 0));
    EXPECT_EQ(at(10.034), Shown(0, 1)); // 1.02 frames
    EXPECT_EQ(at(10.066), Shown(0, 1));
    EXPECT_EQ(at(500.0), Shown(0, 2)); // held at the last of three
    EXPECT_EQ(pixelAt(display.picture(), 300, 10), scene.puppet->palette[32]);

    scene.inputs.request = request(DialogueRequest::Line, 5, "TALK"); // found by name, any case
    EXPECT_EQ(at(600.0), Shown(1, 0));
    EXPECT_EQ(pixelAt(display.picture(), 400, 10), scene.puppet->palette[32]);
    // 0.2 seconds are six frames. At 601.0 thirty frames have passed, but the track has ten, so
    // the last, 9, is held.
    EXPECT_EQ(at(600.2), Shown(1, 6));
    EXPECT_EQ(at(601.0), Shown(1, 9));

    // The line is the same as before, but the new id restarts it at frame 0.
    scene.inputs.request = request(DialogueRequest::Line, 6, "Listen to me."); // a new line, by text
    EXPECT_EQ(at(602.0), Shown(1, 0));

    // A choice plays no line, so the base shows again. Its clock has run on since 10.0 and holds
    // the last frame, 2, instead of starting over.
    scene.inputs.request = request(DialogueRequest::Choice, 7, "", {"Yes"});
    EXPECT_EQ(at(603.0), Shown(0, 2)); // the base, on the clock started when it was selected

    // A text that matches neither a name nor a line's text is not an error; the base stays in
    // view.
    scene.inputs.request = request(DialogueRequest::Line, 8, "a reply the puppet has no line for");
    EXPECT_EQ(at(604.0), Shown(0, 2));

    display.selectBase(1); // selecting restarts the base
    scene.inputs.request = {};
    EXPECT_EQ(at(700.0), Shown(1, 0));
    // The stance has no line and no track, so layer 1 returns to its own place (300, 10) with its
    // first cel, value 30.
    display.selectBase(9); // beyond the lines: the stance
    EXPECT_EQ(at(701.0), Shown(std::nullopt, 0));
    EXPECT_EQ(pixelAt(display.picture(), 300, 10), scene.puppet->palette[30]);
}

// The restoration cache serves as a counter of compositions: composing asks it for the cels drawn,
// and a call that keeps the old picture asks for nothing. The total should thus grow by the same
// amount with each real composition.
TEST(DialogueDisplay, ThePictureIsComposedOnlyWhenWhatItShowsChanged) {
    DisplayScene scene;
    RestorationCache cache(1u << 26);
    const RestorationSettings settings = restorationOn(false);
    // Hits and misses are added because the first composition misses and later ones find their
    // cels; only the number of requests matters.
    const auto restorations = [&] { return cache.snapshot().hits + cache.snapshot().misses; };
    scene.display.selectBase(1);
    scene.display.compose(scene.inputs, settings, &cache, 1.0);
    const std::uint64_t once = restorations();
    ASSERT_GT(once, 0u);
    scene.display.compose(scene.inputs, settings, &cache, 1.01); // still frame 0
    EXPECT_EQ(restorations(), once);
    scene.display.compose(scene.inputs, settings, &cache, 1.01, true);
    EXPECT_EQ(restorations(), 2 * once);
    scene.display.compose(scene.inputs, settings, &cache, 1.04); // frame 1
    EXPECT_EQ(restorations(), 3 * once);
    // A new request id alone is enough to compose again, although the base still shows the same
    // line and frame.
    scene.inputs.request = request(DialogueRequest::Choice, 3, "", {"Yes"}); // same line and frame, new request
    scene.display.compose(scene.inputs, settings, &cache, 1.04);
    EXPECT_EQ(restorations(), 4 * once);
}

// ---- The display: overlays and the reply hit test.

struct PaintedScene : DisplayScene {
    // The colour parameters are set before composing, because the reply colour is taken from the
    // palette at that point. The scene is then ready for painting, and a test can go on to change
    // the request.
    PaintedScene() {
        inputs.parameters[2] = 40; // reply text colour
        inputs.parameters[3] = 41; // highlight colour
        display.selectBase(0);
        display.compose(inputs, settings, nullptr, 1.0);
    }
    // Each call paints on a new canvas, so a test sees one painting at a time, while the reports
    // add up over calls and show whether something was told twice.
    FakeCanvas paint(float fade = 1.0f, std::optional<std::int32_t> keyboardRow = std::nullopt) {
        FakeCanvas canvas;
        display.paintOverlays(canvas, inputs, fade, keyboardRow,
                              [this](std::uint64_t id, std::size_t bytes) { reports.emplace_back(id, bytes); });
        return canvas;
    }
    // The request id and the number of bytes of the caption that the first row showed, in the
    // order told.
    std::vector<std::pair<std::uint64_t, std::size_t>> reports;
};

TEST(DialogueDisplay, ReplyRowsHighlightAndKeyboardFrame) {
    PaintedScene scene;
    scene.inputs.request = request(DialogueRequest::Line, 4, "nod", {"Yes", "No", "Maybe"});
    scene.inputs.request.highlight = 1;
    const FakeCanvas canvas = scene.paint(1.0f, 2);
    const std::uint32_t reply = scene.puppet->palette[40];
    // Reply row r covers y from 264 + 24r to 288 + 24r, with the baseline 16 below its top. Row 1
    // thus covers 288 to 312 and writes on 304. The text is clipped from x 8 on.
    const std::vector<FakeCanvas::Text> rows{{"Yes", {8, 264, 512, 288}, 280, reply},
                                             {"No", {8, 288, 512, 312}, 304, reply},
                                             {"Maybe", {8, 312, 512, 336}, 328, reply}};
    EXPECT_EQ(canvas.texts, rows);
    // Both frames lie one pixel inside their row: row 1, from 288 to 312, gives 289 to 311. The
    // highlight takes palette entry 41, while the keyboard frame inverts what is under it.
    const std::vector<FakeCanvas::Outline> frames{{{1, 289, 511, 311}, scene.puppet->palette[41], false},
                                                  {{1, 313, 511, 335}, 0xFFFFFF, true}};
    EXPECT_EQ(canvas.outlines, frames);
    EXPECT_TRUE(canvas.fills.empty()); // no caption box

    // Nothing of it while fading in, hidden or not composed; no frame for a row that is not there.
    EXPECT_TRUE(scene.paint(0.9f).texts.empty());
    // The limit is strict: nothing is painted at exactly 0.9, and the three rows are there just
    // above it.
    EXPECT_EQ(scene.paint(0.91f).texts.size(), 3u);
    // Rows are numbered from 0, so three replies have rows 0 to 2. Row 3 gets neither a highlight
    // nor a keyboard frame, and no error either.
    scene.inputs.request.highlight = 3;
    EXPECT_TRUE(scene.paint(1.0f, 3).outlines.empty());
    scene.inputs.request.highlight = 0;
    // 256 is past the palette, so the highlight is left out although row 0 exists. The scene is
    // not composed again, which shows that painting reads this parameter itself.
    scene.inputs.parameters[3] = 256;
    EXPECT_TRUE(scene.paint(1.0f, -1).outlines.empty());
    scene.inputs.puppetShown = false;
    EXPECT_TRUE(scene.paint().texts.empty());
    scene.inputs.puppetShown = true;
    scene.display.reset();
    EXPECT_TRUE(scene.paint().texts.empty());
}

// A caption up to 495 pixels wide stays on one row. A wider one is cut at the last space whose
// head still fits, and the space itself is dropped; if no head fits, the text stays whole and the
// box clips it. At most two rows are drawn, so a long second row is not split again.
TEST(DialogueDisplay, ACaptionFillsTheBoxAndIsSplitAtTheLastSpaceThatFits) {
    struct Case {
        const char* name;
        std::string text;
        std::int32_t pixelsPerByte;
        std::string first;
        std::optional<std::string> second;
    };
    const std::string a49(49, 'a');
    // In the third case the head has 9 + 1 + 20 + 1 + 18 = 49 bytes, 490 pixels, while the next
    // space would make it 60 bytes and 600 pixels. In the fifth, 200 + 1 + 295 = 496 is one pixel
    // too wide, so the split moves back to the first space.
    const std::vector<Case> cases{
        {"fits", "Hello there", 10, "Hello there", std::nullopt},
        {"exactly 495 wide", std::string(99, 'b'), 5, std::string(99, 'b'), std::nullopt},
        {"the last space that fits", "aaaaaaaaa " + std::string(20, 'b') + " " + std::string(18, 'c') + " dddddddddd eee",
         10, "aaaaaaaaa " + std::string(20, 'b') + " " + std::string(18, 'c'), "dddddddddd eee"},
        {"a head of 495 fits", std::string(495, 'x') + " y", 1, std::string(495, 'x'), "y"},
        {"a head of 496 does not", std::string(200, 'x') + " " + std::string(295, 'x') + " y", 1,
         std::string(200, 'x'), std::string(295, 'x') + " y"},
        {"no space fits: whole and clipped", std::string(60, 'w') + " end", 10, std::string(60, 'w') + " end",
         std::nullopt},
    };
    std::uint64_t id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PaintedScene scene;
        scene.inputs.request = request(DialogueRequest::Caption, ++id, c.text);
        FakeCanvas canvas;
        canvas.pixelsPerByte = c.pixelsPerByte;
        scene.display.paintOverlays(canvas, scene.inputs, 1.0f, std::nullopt,
                                    [&](std::uint64_t shown, std::size_t bytes) { scene.reports.emplace_back(shown, bytes); });
        ASSERT_EQ(canvas.fills.size(), 1u);
        EXPECT_EQ(canvas.fills[0], std::make_pair(captionBox, std::uint32_t{0xFFFFFF}));
        // Black text on the white box, with baselines at 240 and 256. Both rows share the whole
        // box as their clip.
        std::vector<FakeCanvas::Text> expected{{c.first, captionBox, 240, 0}};
        if (c.second) expected.push_back({*c.second, captionBox, 256, 0});
        EXPECT_EQ(canvas.texts, expected);
        // The report counts what the first row holds, without the space dropped at the split: 49
        // bytes in the third case.
        const std::vector<std::pair<std::uint64_t, std::size_t>> reports{{id, c.first.size()}};
        EXPECT_EQ(scene.reports, reports);
        FakeCanvas again;
        again.pixelsPerByte = c.pixelsPerByte;
        scene.display.paintOverlays(again, scene.inputs, 1.0f, std::nullopt,
                                    [&](std::uint64_t shown, std::size_t bytes) { scene.reports.emplace_back(shown, bytes); });
        EXPECT_EQ(scene.reports.size(), 1u); // told once per caption
    }
}

// Whether a line's text is shown is settled when the line is first composed: it starts from
// parameter 7, and showLineText turns it on for that line alone. Before that composition, painting
// goes by the parameter directly.
TEST(DialogueDisplay, ALinesTextShowsWhenParameter7OrTheTextKeyTurnsItOn) {
    PaintedScene scene;
    // Gives "none" when no box was filled, otherwise the last text painted. These requests have no
    // replies and their captions fit on one row, so that is the whole caption.
    const auto caption = [&] {
        const FakeCanvas canvas = scene.paint();
        return canvas.fills.empty() ? std::string("none") : canvas.texts.back().text;
    };
    scene.inputs.request = request(DialogueRequest::Line, 20, "talk");
    EXPECT_EQ(caption(), "none");
    // Composing makes request 20 the display's current line; the text key pressed after that
    // belongs to it and not to an earlier line.
    scene.display.compose(scene.inputs, scene.settings, nullptr, 2.0);
    scene.display.showLineText();
    EXPECT_TRUE(scene.display.lineTextShown());
    EXPECT_EQ(caption(), "Listen to me."); // the line's text, not its name

    scene.inputs.request = request(DialogueRequest::Line, 21, "nod"); // the next line starts without it
    scene.display.compose(scene.inputs, scene.settings, nullptr, 3.0);
    EXPECT_EQ(caption(), "none");

    // Index 6 is parameter 7. Request 22 has not been composed when it is first painted, so the
    // parameter alone decides.
    scene.inputs.parameters[6] = 1;
    scene.inputs.request = request(DialogueRequest::Line, 22, "nod");
    EXPECT_EQ(caption(), "Mm."); // even before the display composed it
    scene.display.compose(scene.inputs, scene.settings, nullptr, 4.0);
    scene.inputs.parameters[6] = 0; // changing it later keeps the line's setting
    EXPECT_EQ(caption(), "Mm.");

    scene.inputs.parameters[6] = 1;
    // This text matches no line of the puppet, so there is nothing to look up and the request's
    // own text must be shown.
    scene.inputs.request = request(DialogueRequest::Line, 23, "Who are you?");
    scene.inputs.request.purpose = DialogueRequest::ReplyVoiced;
    EXPECT_EQ(caption(), "Who are you?"); // the player's reply as asked
    EXPECT_TRUE(scene.reports.empty());   // only captions are reported
}

// The window point is scaled back from the letterbox to the 512 by 384 picture, then placed in
// rows of 24 starting at 264. With two replies, y 264 to 287 is row 0, 288 to 311 is row 1, and
// 312 is already past the last. The request comes from the last composition, so a test must
// compose before it asks.
TEST(DialogueDisplay, ReplyRowsAreFoundThroughTheLetterboxOnlyForAChoice) {
    PaintedScene scene;
    scene.inputs.request = request(DialogueRequest::Choice, 30, "", {"Yes", "No"});
    scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0);
    const PictureRect full{0, 0, 512, 384};
    struct Case {
        std::int32_t x, y;
        PictureRect letterbox;
        std::optional<std::int32_t> row;
    };
    // 1024 by 768, twice the picture, moved by (100, 50). y 578 gives (578 - 50) / 2 = 264, the
    // top of row 0; 577 is still above it, and 626 gives 288, the top of row 1.
    const PictureRect doubled{100, 50, 1124, 818};
    // The last case has a letterbox without size, which must give no row instead of dividing by
    // zero.
    const std::vector<Case> cases{
        {10, 263, full, std::nullopt}, {10, 264, full, 0}, {10, 287, full, 0}, {10, 288, full, 1},
        {10, 311, full, 1},            {10, 312, full, std::nullopt},           {10, 383, full, std::nullopt},
        {10, 384, full, std::nullopt}, {-1, 300, full, std::nullopt},           {512, 300, full, std::nullopt},
        {300, 577, doubled, std::nullopt}, {300, 578, doubled, 0}, {300, 626, doubled, 1}, {99, 600, doubled, std::nullopt},
        {10, 300, PictureRect{0, 0, 0, 0}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scene.display.replyRowAt(c.x, c.y, c.letterbox), c.row) << c.x << "," << c.y;

    // A line's replies are painted as it plays, yet they cannot be picked until the request is a
    // choice.
    scene.inputs.request = request(DialogueRequest::Line, 31, "nod", {"Yes", "No"});
    scene.display.compose(scene.inputs, scene.settings, nullptr, 1.0);
    EXPECT_EQ(scene.display.replyRowAt(10, 270, full), std::nullopt);
}

// ---- Through the game host and the dialogue session.

TEST(DialogueDisplay, TheHostsWordsAndTheSessionDriveTheDisplayAndHearOfTheCaption) {
    testing::FixtureGame game;
    game.boot("handler boot()\nendhandler\n");
    GameHost host(game.folder(), [](const GameHost::Media&) {});
    const std::string text = std::string(30, 'a') + " " + std::string(29, 'b'); // 600 pixels: split after 30
    // The handler sets slot 6 before it asks for the caption, so the value is in place by the time
    // the request is seen.
    dialoguetest::Conversation talk("handler main()\n@16049(6, 16)\n@12043(\"" + text + "\")\nreturn 0\nendhandler\n");
    talk.start();
    const DialogueRequest caption = talk.next();
    ASSERT_EQ(caption.kind, DialogueRequest::Caption);
    // Before painting, the duration is worked out from the whole text of 60 bytes: (30 * 50 +
    // 3000) / 3 = 1500.
    ASSERT_EQ(caption.duration, (60 / 2 * 50 + 3000) / 3);

    DisplayScene scene;
    host.currentPuppet = scene.puppet;
    host.properties[puppetShownProperty] = makeBoolean(true);
    host.properties[sceneBackdropProperty] = makeBoolean(true);
    host.openSet = patternSet(0xAA0000);
    host.standpoint = {0, 0, facingNorth};
    scene.display.selectBase(0);
    // Slots 1 and 2 keep the session's defaults of 0 and 128, so entries 0 to 127 come from the
    // scene. That covers value 10 at the corner of the view.
    scene.display.compose(host, talk.session, scene.settings, nullptr, 1.0);
    ASSERT_TRUE(scene.display.ready());
    EXPECT_TRUE(scene.display.digitalFace());                                // parameter 6 from the session
    EXPECT_EQ(pixelAt(scene.display.picture(), 0, 0), 0xAA0000u + 10);       // the scene behind the puppet

    FakeCanvas canvas;
    scene.display.paintOverlays(canvas, host, talk.session, 1.0f, std::nullopt);
    ASSERT_EQ(canvas.texts.size(), 2u);
    // Two rows were drawn and the first held 30 bytes, so the duration falls to (15 * 50 + 3000) /
    // 3 = 1250. No callback is passed here; this overload tells the session itself.
    EXPECT_EQ(talk.session.currentRequest().duration, (30 / 2 * 50 + 3000) / 3); // from what the box showed

    host.properties[puppetShownProperty] = makeBoolean(false);
    scene.display.compose(host, talk.session, scene.settings, nullptr, 1.0);
    EXPECT_FALSE(scene.display.ready());
    // Nobody answers the caption, so the handler is still waiting on the worker thread and has to
    // be stopped.
    talk.session.stopWorker();
}

} // namespace
} // namespace vorn
