/*
 * Paints the sample game's mouse cursors from polygons, strokes and discs, then saves them as
 * cursor files together with a resource script. A name is looked up in sampleCursorEntries, a draw
 * function fills a blank PixelArt, and image() joins the pixels with the table's hotspot. The draw
 * functions keep one order: light shapes, then outline(), then ink details where there are some,
 * because outline() grows its rim from pixels that are not ink. Later shapes overwrite earlier
 * ones, so painting with clear cuts a hole.
 */
#include "tools/sample_game/sample_cursors.hpp"

#include "tools/authoring/file_output.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::sample {
namespace {

constexpr std::int32_t side = 32;
constexpr std::uint32_t clear = 0x00000000;
constexpr std::uint32_t ink = 0xFF000000;
constexpr std::uint32_t paper = 0xFFFFFFFF;
constexpr std::uint32_t brass = 0xFFC89632;

struct Point {
    double x;
    double y;
};

// A 32 × 32 picture painted with filled shapes; a pixel belongs to a shape when its centre does.
class PixelArt {
public:
    PixelArt() : pixels_(static_cast<std::size_t>(side * side), clear) {}

    // Even-odd test: a ray runs from the pixel centre towards larger x, and each edge it crosses
    // flips the result, so an odd count means covered. The last corner joins the first by itself.
    void polygon(std::initializer_list<Point> corners, std::uint32_t colour) {
        const std::vector<Point> points(corners);
        paint(colour, [&](Point centre) {
            bool inside = false;
            for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const Point a = points[i];
                const Point b = points[j];
                // An edge counts only when its ends lie on different sides of the row, which also
                // keeps horizontal edges out of the division. A centre exactly on a right-hand
                // edge falls outside, as the comparison is strict.
                if ((a.y > centre.y) != (b.y > centre.y) &&
                    centre.x < (b.x - a.x) * (centre.y - a.y) / (b.y - a.y) + a.x) {
                    inside = !inside;
                }
            }
            return inside;
        });
    }

    // A thick line with round ends: every point within `radius` of the segment.
    void stroke(Point a, Point b, double radius, std::uint32_t colour) {
        paint(colour, [&](Point centre) {
            const double dx = b.x - a.x;
            const double dy = b.y - a.y;
            const double length2 = dx * dx + dy * dy;
            // t is where the centre projects onto the segment, 0 at a and 1 at b; clamping it
            // gives the round ends. A segment without length, as disc() passes, takes t = 0
            // instead of dividing by zero.
            double t = length2 > 0 ? ((centre.x - a.x) * dx + (centre.y - a.y) * dy) / length2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            return std::hypot(centre.x - (a.x + t * dx), centre.y - (a.y + t * dy)) <= radius;
        });
    }

    void disc(Point centre, double radius, std::uint32_t colour) { stroke(centre, centre, radius, colour); }

    // Every clear pixel touching a painted one becomes ink: the dark rim that keeps a light
    // cursor visible on a light picture.
    void outline() {
        std::vector<std::uint32_t> next = pixels_;
        for (std::int32_t y = 0; y < side; ++y) {
            for (std::int32_t x = 0; x < side; ++x) {
                if (at(x, y) != clear) continue;
                for (std::int32_t dy = -1; dy <= 1; ++dy) {
                    for (std::int32_t dx = -1; dx <= 1; ++dx) {
                        const std::int32_t nx = x + dx;
                        const std::int32_t ny = y + dy;
                        // Diagonal neighbours count, those beyond the border are skipped. Ink
                        // neighbours do not count, so the rim stays one pixel wide even if
                        // outline() runs twice.
                        if (nx >= 0 && nx < side && ny >= 0 && ny < side && at(nx, ny) != clear && at(nx, ny) != ink) {
                            next[index(x, y)] = ink;
                        }
                    }
                }
            }
        }
        pixels_ = std::move(next);
    }

    authoring::CursorImage image(const SampleCursorEntry& entry) const {
        // Catches a drawing and a table that have drifted apart. For arrow, goright and gostrait
        // it is the rim that satisfies this check: goright's hotspot (29, 16) has its centre at
        // (29.5, 16.5), exactly on the polygon's edge and so outside it, and outline() turns that
        // pixel to ink.
        if (at(entry.hotspotX, entry.hotspotY) == clear) {
            throw std::runtime_error("sample cursor " + std::string(entry.name) + " points at a clear pixel");
        }
        return {side, side, pixels_, entry.hotspotX, entry.hotspotY};
    }

private:
    static std::size_t index(std::int32_t x, std::int32_t y) { return static_cast<std::size_t>(y * side + x); }
    std::uint32_t at(std::int32_t x, std::int32_t y) const { return pixels_[index(x, y)]; }

    // Judges pixel (16, 16) at (16.5, 16.5), so shapes meant to lie evenly around a pixel need
    // half coordinates.
    void paint(std::uint32_t colour, auto covers) {
        for (std::int32_t y = 0; y < side; ++y) {
            for (std::int32_t x = 0; x < side; ++x) {
                if (covers(Point{x + 0.5, y + 0.5})) pixels_[index(x, y)] = colour;
            }
        }
    }

    std::vector<std::uint32_t> pixels_;
};

void drawArrow(PixelArt& art) {
    art.polygon({{1, 1}, {1, 24}, {6.5, 19}, {10, 27.5}, {13.5, 26}, {10, 17.5}, {17.5, 17.5}}, paper);
    art.outline();
}

// An arrow pointing left with its point at the middle of the left edge; the others are turned
// copies of it.
void drawTurnArrow(PixelArt& art, auto place) {
    // Every corner passes through place: goright mirrors x, moving the tip from 2 to 30, and
    // gostrait swaps x and y, moving it from (2, 16) to (16, 2). Both reverse the direction of the
    // corners, which the even-odd test does not mind.
    art.polygon({place(2, 16), place(14, 4), place(14, 11), place(30, 11), place(30, 21), place(14, 21), place(14, 28)},
                paper);
    art.outline();
}

void drawFist(PixelArt& art) {
    art.polygon({{7, 12}, {26, 12}, {26, 24}, {22, 28.5}, {11, 28.5}, {7, 24}}, paper);
    for (const double x : {9.5, 14.0, 18.5, 23.0}) art.disc({x, 11}, 2.6, paper);
    art.outline();
    // Radius 0.4 gives lines one pixel wide: x = 11.75 reaches column 11 with its centre at 11.5,
    // but not column 12 at 12.5.
    for (const double x : {11.75, 16.25, 20.75}) art.stroke({x, 9}, {x, 15}, 0.4, ink);
    art.stroke({8, 21}, {18, 18.5}, 0.5, ink); // the thumb folded over the fingers
}

void drawHand(PixelArt& art) {
    art.polygon({{8.5, 13}, {25, 13}, {24.5, 25}, {21, 29.5}, {12, 29.5}, {8.5, 25}}, paper);
    art.stroke({10.5, 15}, {10.5, 6}, 1.6, paper);
    art.stroke({14.5, 15}, {14.5, 3.5}, 1.6, paper);
    art.stroke({18.5, 15}, {18.5, 4.5}, 1.6, paper);
    art.stroke({22.5, 15}, {22.5, 8}, 1.6, paper);
    art.stroke({9.5, 22}, {4, 15}, 1.8, paper); // the thumb
    art.outline();
}

void drawSight(PixelArt& art) {
    const Point centre{16.5, 16.5};
    art.disc(centre, 11.5, paper);
    // Leaves a ring between radius 9 and 11.5. The strokes and the dot have to follow, or this
    // would erase their inner parts.
    art.disc(centre, 9, clear);
    art.stroke({16.5, 3}, {16.5, 12}, 0.9, paper);
    art.stroke({16.5, 21}, {16.5, 30}, 0.9, paper);
    art.stroke({3, 16.5}, {12, 16.5}, 0.9, paper);
    art.stroke({21, 16.5}, {30, 16.5}, 0.9, paper);
    // The strokes stop short of the middle, so this dot is what keeps the hotspot pixel painted.
    art.disc(centre, 1, paper);
    art.outline();
}

void drawTouch(PixelArt& art) {
    art.stroke({12.5, 3}, {12.5, 16}, 2, paper); // the pointing finger
    art.polygon({{9, 15}, {25, 15}, {25, 25}, {21.5, 29.5}, {12.5, 29.5}, {9, 25}}, paper);
    for (const double x : {16.5, 20.5, 24.0}) art.disc({x, 16}, 2, paper);
    art.outline();
    for (const double x : {18.5, 22.5}) art.stroke({x, 14}, {x, 19}, 0.4, ink);
    art.stroke({14.5, 14}, {14.5, 19}, 0.4, ink);
}

void drawWatch(PixelArt& art) {
    const Point centre{16.5, 17.5};
    art.polygon({{13, 2}, {20, 2}, {20, 6}, {13, 6}}, brass); // the crown
    // The smaller paper disc on top leaves a brass case two pixels thick. Brass also makes this
    // the one picture that blackAndWhite() rejects.
    art.disc(centre, 12, brass);
    art.disc(centre, 10, paper);
    art.outline();
    art.stroke(centre, {16.5, 10}, 0.6, ink);
    art.stroke(centre, {22, 17.5}, 0.6, ink);
}

const SampleCursorEntry& entryNamed(std::string_view name) {
    for (const SampleCursorEntry& entry : sampleCursorEntries) {
        if (entry.name == name) return entry;
    }
    throw std::invalid_argument("no sample cursor named " + std::string(name));
}

bool blackAndWhite(const authoring::CursorImage& image) {
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [](std::uint32_t pixel) { return pixel == clear || pixel == ink || pixel == paper; });
}

} // namespace

authoring::CursorImage drawSampleCursor(std::string_view name) {
    const SampleCursorEntry& entry = entryNamed(name);
    PixelArt art;
    // entryNamed() has already refused unknown names, so the last else can only mean watch. A new
    // table entry needs its own branch here, or it would be drawn as a watch.
    if (name == "arrow") drawArrow(art);
    else if (name == "fist") drawFist(art);
    else if (name == "goleft") drawTurnArrow(art, [](double x, double y) { return Point{x, y}; });
    else if (name == "goright") drawTurnArrow(art, [](double x, double y) { return Point{side - x, y}; });
    else if (name == "gostrait") drawTurnArrow(art, [](double x, double y) { return Point{y, x}; });
    else if (name == "hand") drawHand(art);
    else if (name == "sight") drawSight(art);
    else if (name == "touch") drawTouch(art);
    else drawWatch(art);
    return art.image(entry);
}

void writeSampleCursorSources(const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder);
    std::string script = "// The sample game's cursors, as the game's scripts select them.\n";
    for (const SampleCursorEntry& entry : sampleCursorEntries) {
        const authoring::CursorImage image = drawSampleCursor(entry.name);
        // Black and white pictures need no more than the 1-bit form; colour ones keep 32 bits.
        const auto depth = blackAndWhite(image) ? authoring::CursorDepth::Monochrome : authoring::CursorDepth::Colour32;
        // For the first entry this gives the script line CURS.ARROW CURSOR "arrow.cur".
        const std::string fileName = std::string(entry.name) + ".cur";
        authoring::writeBytesToFile(folder / fileName, authoring::writeCursorFile(image, depth));
        // The name stays unquoted: the resource compiler joins neighbouring quoted strings.
        script.append(entry.resource).append(" CURSOR \"").append(fileName).append("\"\n");
    }
    const std::vector<std::uint8_t> bytes(script.begin(), script.end());
    authoring::writeBytesToFile(folder / "cursors.rc", bytes);
}

} // namespace vorn::sample
