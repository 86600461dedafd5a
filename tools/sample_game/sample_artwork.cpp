/*
 * Draws the sample game's artwork in code: flat backdrops, figures, a harbour walk and the palette
 * that colours them. The painters store palette slots rather than colours, so the enum, literals
 * such as 200 and 201, and the assignments in samplePalette have to change together. Backdrops are
 * painted on a plain frame, later shapes covering earlier ones, and then encoded; the walk comes
 * from makeWalkSequence and is painted over, not encoded here.
 */
#include "tools/sample_game/sample_artwork.hpp"

#include "tools/authoring/sample_pictures.hpp"
#include "tools/authoring/sprite_writer.hpp"

#include <algorithm>

namespace vorn::sample {

namespace {

// Palette slots beside those the town scenes use (16..40 sky, 40/41 fence, 60/61 hills,
// 80..87 ground, 120..184 walls, 200/201 windows).
enum : std::uint8_t {
    postColour = 100,
    postLight = 101,
    outline = 102,
    skin = 103,
    coatBlue = 104,
    coatRed = 105,
    hair = 106,
    stone = 107,
    wood = 140,
    woodDark = 141,
    boardLight = 142,
    boardDark = 143,
    panel = 150,
    panelEdge = 151,
    buttonFace = 152,
};

std::uint32_t rgb(int r, int g, int b) {
    // Clamping comes before the shifts because a channel outside 0 to 255 would spill into its
    // neighbours; rgb(30, 40, 110) gives 0x1E286E.
    return static_cast<std::uint32_t>(std::clamp(r, 0, 255) << 16 | std::clamp(g, 0, 255) << 8 | std::clamp(b, 0, 255));
}

authoring::IndexedFrame blank(std::int32_t width, std::int32_t height, std::uint8_t colour) {
    authoring::IndexedFrame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour);
    return frame;
}

// Right and bottom are exclusive and the rectangle is clipped to the frame, so a shape may
// overhang the edge; an empty or reversed rectangle paints nothing.
void fill(authoring::IndexedFrame& frame, std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom,
          std::uint8_t colour) {
    for (std::int32_t y = std::max(top, 0); y < std::min(bottom, frame.height); ++y)
        for (std::int32_t x = std::max(left, 0); x < std::min(right, frame.width); ++x)
            frame.pixels[static_cast<std::size_t>(y * frame.width + x)] = colour;
}

// A person 14 × 30 seen from the front (angle 0), the side (64, 192) or the back (128).
authoring::SpriteImage person(std::uint8_t coat, int side) {
    authoring::SpriteImage image;
    image.width = 14;
    image.height = 30;
    image.originX = 7;
    image.originY = 30;
    image.pixels.assign(14 * 30, 0);
    image.mask.assign(14 * 30, 0);
    // Pixel and mask are set together; whatever is not put keeps mask 0 and stays outside the
    // figure.
    const auto put = [&](std::int32_t x, std::int32_t y, std::uint8_t colour) {
        image.pixels[static_cast<std::size_t>(y * 14 + x)] = colour;
        image.mask[static_cast<std::size_t>(y * 14 + x)] = 1;
    };
    for (std::int32_t y = 0; y < 30; ++y)
        for (std::int32_t x = 0; x < 14; ++x) {
            const bool head = y < 8 && x >= 4 && x < 10;
            // The shoulders are one pixel narrower on each side: rows 8 and 9 cover columns 3 to
            // 10, rows 10 to 20 cover columns 2 to 11.
            const bool body = y >= 8 && y < 21 && x >= 2 + (y < 10 ? 1 : 0) && x < 12 - (y < 10 ? 1 : 0);
            const bool legs = y >= 21 && ((x >= 3 && x < 6) || (x >= 8 && x < 11));
            if (!head && !body && !legs) continue;
            std::uint8_t colour = coat;
            if (head) colour = side == 2 || (y < 3) ? hair : skin;
            if (legs) colour = outline;
            // Row 4 holds the eyes: columns 5 and 8 from the front, 5 alone for side 1, 8 alone
            // for side 3, none from behind. This has to follow the head colour, which would
            // otherwise paint over them.
            if (head && side != 2 && y == 4 && (side == 1 ? x == 5 : side == 3 ? x == 8 : (x == 5 || x == 8))) colour = outline;
            put(x, y, colour);
        }
    return image;
}

authoring::AuthoredFrame frameOf(const authoring::SpriteImage& image, std::int32_t angle) {
    authoring::AuthoredFrame frame;
    frame.sprite = authoring::encodeSprite(image);
    frame.viewAngle = angle;
    return frame;
}

} // namespace

Palette samplePalette() {
    Palette palette{};
    // A grey ramp comes first so that slots with no assignment below still have a defined colour.
    for (std::size_t i = 0; i < 256; ++i) palette[i] = rgb(static_cast<int>(i), static_cast<int>(i), static_cast<int>(i));
    // Dusk sky: deep blue at the top to amber at the horizon.
    for (int k = 0; k <= 24; ++k) palette[static_cast<std::size_t>(16 + k)] = rgb(30 + k * 9, 40 + k * 5, 110 - k * 2);
    // The sky ramp's last step, k = 24, has just written slot 40, so this must come after it; the
    // sky that remains ends at slot 39 with rgb(237, 155, 64).
    palette[40] = rgb(70, 50, 35);
    palette[41] = rgb(45, 32, 22);
    palette[60] = rgb(40, 60, 70);
    palette[61] = rgb(28, 44, 52);
    for (int k = 0; k < 8; ++k) palette[static_cast<std::size_t>(80 + k)] = rgb(95 + k * 6, 92 + k * 5, 88 + k * 4);
    // Each step fills a lighter and a darker wall slot: k = 0 gives 120 and 121, k = 7 gives 176
    // and 177.
    for (int k = 0; k < 8; ++k) {
        palette[static_cast<std::size_t>(120 + 8 * k)] = rgb(150 + k * 10, 110 + k * 6, 90 + k * 3);
        palette[static_cast<std::size_t>(121 + 8 * k)] = rgb(120 + k * 9, 85 + k * 5, 70 + k * 3);
    }
    palette[200] = rgb(250, 210, 110);
    palette[201] = rgb(230, 180, 80);
    palette[postColour] = rgb(60, 45, 35);
    palette[postLight] = rgb(100, 80, 60);
    palette[outline] = rgb(20, 20, 28);
    palette[skin] = rgb(235, 190, 150);
    palette[coatBlue] = rgb(40, 70, 140);
    palette[coatRed] = rgb(150, 40, 40);
    palette[hair] = rgb(200, 200, 210);
    palette[stone] = rgb(150, 150, 140);
    palette[wood] = rgb(120, 80, 45);
    palette[woodDark] = rgb(90, 58, 32);
    palette[boardLight] = rgb(230, 220, 190);
    palette[boardDark] = rgb(40, 30, 25);
    palette[panel] = rgb(40, 48, 64);
    palette[panelEdge] = rgb(200, 190, 150);
    palette[buttonFace] = rgb(90, 110, 90);
    return palette;
}

std::vector<std::uint8_t> sampleFlatBackdrop(const std::string& flat) {
    if (flat == "Tavern") {
        authoring::IndexedFrame frame = blank(512, 384, wood);
        for (std::int32_t y = 0; y < 384; y += 24) fill(frame, 0, y, 512, y + 2, woodDark);
        // The checkers board under the "Board" button.
        fill(frame, 176, 116, 334, 234, woodDark);
        // Squares are 19 by 14 pixels, the top left one light. They end at x 332 and y 232, which
        // leaves a dark rim of 4 pixels at the left and top and 2 at the right and bottom.
        for (std::int32_t row = 0; row < 8; ++row)
            for (std::int32_t column = 0; column < 8; ++column)
                fill(frame, 180 + column * 19, 120 + row * 14, 180 + (column + 1) * 19, 120 + (row + 1) * 14,
                     (row + column) % 2 ? boardDark : boardLight);
        // The tavern door, out to the quay.
        fill(frame, 20, 320, 150, 370, woodDark);
        return authoring::encodeFrame(frame);
    }
    if (flat == "Quayside") {
        // Weathered planks under the harbour view, with the lantern the player presses to act.
        authoring::IndexedFrame frame = blank(512, 384, wood);
        for (std::int32_t y = 264; y < 384; y += 20) fill(frame, 0, y, 512, y + 2, woodDark);
        fill(frame, 224, 290, 288, 340, outline);
        fill(frame, 230, 296, 282, 334, 200);
        fill(frame, 244, 304, 268, 326, 201);
        return authoring::encodeFrame(frame);
    }
    if (flat == "Lamp") {
        // Stone walls round the stopped clock: a dark case, a pale face, a still pendulum.
        authoring::IndexedFrame frame = blank(512, 384, stone);
        for (std::int32_t y = 0; y < 384; y += 32) fill(frame, 0, y, 512, y + 2, outline);
        fill(frame, 196, 70, 316, 250, woodDark);
        fill(frame, 212, 84, 300, 164, boardLight);
        // The two hands meet at the middle of the face, (256, 124), one pointing up and the other
        // right, so the clock stands at three.
        fill(frame, 254, 92, 258, 124, outline);
        fill(frame, 256, 122, 284, 126, outline);
        fill(frame, 254, 170, 258, 232, postLight);
        fill(frame, 246, 226, 266, 242, 201);
        fill(frame, 20, 320, 150, 370, woodDark);
        return authoring::encodeFrame(frame);
    }
    if (flat == "Options") {
        authoring::IndexedFrame frame = blank(512, 384, panel);
        fill(frame, 16, 16, 496, 20, panelEdge);
        fill(frame, 16, 364, 496, 368, panelEdge);
        // Save, Open and Quit along the bottom, the way back at the top left.
        for (const std::int32_t left : {40, 200, 360}) {
            // Buttons 112 wide and 160 apart leave gaps of 48 and a margin of 40 on both sides.
            // The light edge covers the top two rows of the face, so it is painted second.
            fill(frame, left, 300, left + 112, 340, buttonFace);
            fill(frame, left, 300, left + 112, 302, panelEdge);
        }
        fill(frame, 40, 40, 200, 80, buttonFace);
        fill(frame, 40, 40, 200, 42, panelEdge);
        return authoring::encodeFrame(frame);
    }
    // An unknown name yields an empty result, not an exception.
    return {};
}

std::vector<authoring::AuthoredPose> sampleFigurePoses(const std::string& figure, bool isActor) {
    if (!isActor) {
        authoring::SpriteImage pebble;
        pebble.width = 6;
        pebble.height = 4;
        pebble.originX = 3;
        pebble.originY = 4;
        pebble.pixels.assign(24, stone);
        // Six entries make one row of the sprite; the zeros cut off its four corners.
        pebble.mask = {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0};
        return {{"still", {}, {frameOf(pebble, 0)}}};
    }
    const std::uint8_t coat = figure == "Keeper" ? coatRed : coatBlue;
    // Front, right side, back, left side.
    return {{"stand",
             {},
             {frameOf(person(coat, 0), 0), frameOf(person(coat, 1), 64), frameOf(person(coat, 2), 128),
              frameOf(person(coat, 3), 192)}}};
}

std::vector<authoring::IndexedFrame> harbourWalk(std::uint64_t seed, int pictures) {
    std::vector<authoring::IndexedFrame> walk = authoring::makeWalkSequence(setViewportWidth, setViewportHeight, seed, pictures);
    for (int f = 0; f < static_cast<int>(walk.size()); ++f) {
        authoring::IndexedFrame& frame = walk[static_cast<std::size_t>(f)];
        // The mooring post, near the player: depth 3 hides anyone farther than a few steps.
        const std::int32_t left = 330 - f * 6;
        // The post slides 6 pixels left per picture, from column 330 in the first to 270 in the
        // eleventh. This loop does not clip as fill does, so the post has to stay inside the
        // picture.
        for (std::int32_t y = 60; y < frame.height; ++y)
            for (std::int32_t x = left; x < left + 26; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * frame.width + x);
                frame.pixels[i] = (x - left) < 6 ? postLight : postColour;
                // Without a depth of its own the post would keep that of the scenery it covers.
                frame.depth[i] = 3;
            }
    }
    return walk;
}

void dressSampleSet(authoring::AuthoredSet& set) {
    // The three palettes are equal, so going from one to another changes no colour.
    set.palettes = {samplePalette(), samplePalette(), samplePalette()};
    set.cameraSetBack = 100;
    set.cameraHeight = 120;
}

} // namespace vorn::sample
