// vorn_tool picture commands.
//   sprite FILE RECORD                  fixed line with digests (the conformance contract)
//   frames FILE RECORD [RECORD ...]     one fixed line per frame, decoded into one buffer
//   context FILE stage|cast|shop        the templates with their buttons or poses and frames
//   set FILE                            grid, floors, scenes, stars and transitions
//   sprite-png, frame-png               a picture through a context's or a set's palette
//                                       (grey levels by default), a depth map as grey levels
//   transition-png SETFILE INDEX PREFIX every picture of a transition and its standing view

#include "game/formats/fnv1a.hpp"
#include "game/formats/frame_stream.hpp"
#include "game/formats/resource_container.hpp"
#include "game/formats/resource_context.hpp"
#include "game/formats/scene_set.hpp"
#include "game/formats/sprite.hpp"
#include "game/app/png_export.hpp"
#include "tools/vorn_tool/tool_command.hpp"

#include <optional>
#include <stdexcept>

namespace vorn::tool {
namespace {

// Turns sprites, frames, resource contexts and scene sets into printed lines or PNG files. Each
// command checks its words, opens the file, decodes the records asked for and then prints or
// writes; the registration objects at the end tie these functions to their command words. The PNG
// commands share one path: palette indices go through a palette to RGB or RGBA bytes, which
// writePng stores. Where several frames are decoded into one FrameBuffer, their order matters,
// because each decode starts with what the one before left there.
std::string digest(const std::vector<std::uint8_t>& bytes, std::size_t count) {
    return hex64(fnv1a64(bytes.data(), count));
}

int runSprite(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 2, 2, "vorn_tool sprite FILE RECORD");
    // Parsed before the container is opened, so a mistyped record number is reported without
    // reading the file.
    const std::uint32_t record = parseRecordIndex(args[1]);
    const ResourceContainer container = openContainer(toolPath(args[0]));
    const Sprite sprite = decodeSprite(container.record(record));
    out << "sprite width=" << sprite.width << " height=" << sprite.height
        << " originx=" << sprite.originX << " originy=" << sprite.originY
        << " pixels=" << digest(sprite.pixels, sprite.pixels.size())
        << " mask=" << digest(sprite.mask, sprite.mask.size()) << '\n';
    return 0;
}

// Decodes the records in the order given and prints a line after each, so the line shows the
// buffer as it stood at that point.
int runFrames(const ToolArguments& args, std::ostream& out) {
    if (args.size() < 2) throw UsageError("usage: vorn_tool frames FILE RECORD [RECORD ...]");
    std::vector<std::uint32_t> records;
    // Every record word is parsed before any decoding, so a bad last word stops the command before
    // it prints a line.
    for (std::size_t i = 1; i < args.size(); ++i) records.push_back(parseRecordIndex(args[i]));
    const ResourceContainer container = openContainer(toolPath(args[0]));
    // Lives outside the loop on purpose: declared inside, each record would start from a blank
    // buffer instead of the state left by the records before it.
    FrameBuffer frame;
    for (const std::uint32_t record : records) {
        decodeFrame(frame, container.record(record));
        // Both factors are widened first, so the product is formed in size_t. The digests cover
        // just this many bytes, whatever the length of the buffer's vectors: a 640 × 480 frame
        // hashes 307200.
        const std::size_t count =
            static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
        out << "frame record=" << record << " width=" << frame.width << " height=" << frame.height
            << " depth=" << (frame.hasDepth ? 1 : 0) << " pixels=" << digest(frame.pixels, count)
            << " depthmap=" << digest(frame.depth, count) << '\n';
    }
    return 0;
}

// --- inspection ---------------------------------------------------------------------------

ContextKind parseContextKind(const std::string& text) {
    // The match is exact and case-sensitive, so "Stage" ends in the UsageError below.
    if (text == "stage") return ContextKind::stage;
    if (text == "cast") return ContextKind::cast;
    if (text == "shop") return ContextKind::shop;
    throw UsageError("kind must be stage, cast or shop: " + text);
}

// Joins the edges in the order left, top, right, bottom without spaces, so that the result stays
// one word in a NAME=VALUE line, such as "0,0,640,480".
std::string rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    return std::to_string(left) + ',' + std::to_string(top) + ',' + std::to_string(right) + ',' +
           std::to_string(bottom);
}

// A standpoint in column 3 and row 5 gives "3,5," followed by the name of its facing.
std::string place(const Standpoint& s) {
    return std::to_string(s.column) + ',' + std::to_string(s.row) + ',' + facingName(s.facing);
}

// Prints the context as an indented tree: templates, then their buttons or poses, then the frames
// of a pose. Only the stage kind has buttons here; cast and shop share the pose layout.
int runContext(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 2, 2, "vorn_tool context FILE stage|cast|shop");
    // The kind comes from the command line and must be known before opening, since
    // openResourceContext takes it as an argument.
    const ContextKind kind = parseContextKind(args[1]);
    const ResourceContext context = openResourceContext(toolPath(args[0]), kind);
    out << "context name=" << context.name << " kind=" << args[1] << " script=" << context.scriptRecord
        << " templates=" << context.templates.size() << '\n';
    if (kind == ContextKind::stage)
        out << "stage values=" << context.firstStageValue << ',' << context.secondStageValue << '\n';
    for (std::size_t i = 0; i < context.templates.size(); ++i) {
        const ResourceTemplate& t = context.templates[i];
        out << "template " << i << " name=" << t.name << " script=" << t.scriptRecord;
        if (kind == ContextKind::stage) {
            out << " buttonlist=" << t.record << " backdrop=" << t.backdropRecord << " buttons=" << t.buttons.size() << '\n';
            for (const StageButton& b : t.buttons)
                out << "  button name=" << b.name << " script=" << b.scriptRecord
                    << " rect=" << rectangle(b.left, b.top, b.right, b.bottom) << '\n';
            // A stage template is finished once its buttons are printed; without this, the pose
            // part below would be added to its line.
            continue;
        }
        out << " record=" << t.record << " poses=" << t.poses.size() << '\n';
        for (const ResourcePose& pose : t.poses) {
            out << "  pose name=" << pose.name << " record=" << pose.record << " playlist=";
            // The comma goes before each entry but the first, so an empty play list leaves nothing
            // after "playlist=".
            for (std::size_t k = 0; k < pose.playList.size(); ++k) out << (k ? "," : "") << pose.playList[k];
            out << " frames=" << pose.frames.size() << '\n';
            for (const PoseFrame& f : pose.frames)
                out << "    frame sprite=" << f.spriteRecord << " step=" << f.step << " angle=" << f.viewAngle
                    << " scale=" << f.scale << " rect=" << rectangle(f.left, f.top, f.right, f.bottom) << '\n';
        }
    }
    return 0;
}

// Prints the whole set in a fixed order: the grid line, floors, scenes, stars and transitions.
int runSet(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 1, 1, "vorn_tool set FILE");
    const SceneSet set = openSceneSet(toolPath(args[0]));
    out << "set grid=" << set.columns << 'x' << set.rows << " script=" << set.scriptRecord
        << " name=" << set.scriptName << " camera=" << set.cameraSetBack << ',' << set.cameraHeight
        << " default=" << place(set.defaultStandpoint) << '\n';
    // Floors whose script is 0 are left out, but f remains the position in the array, so the
    // printed numbers can have gaps: scripts 0, 12, 0, 7 give lines for floors 1 and 3.
    for (std::size_t f = 0; f < set.floorScripts.size(); ++f)
        if (set.floorScripts[f] != 0) out << "floor " << f << " script=" << set.floorScripts[f] << '\n';
    for (const SetScene& scene : set.scenes)
        out << "scene " << scene.column << ',' << scene.row << " name=" << scene.name << " script=" << scene.scriptRecord
            << " floor=" << scene.floor << " flag=" << (scene.flag ? 1 : 0) << '\n';
    for (const NamedStar& star : set.stars)
        out << "star name=" << star.name << " at=" << star.x << ',' << star.y << ',' << star.z
            << " fourth=" << star.fourth << '\n';
    // The number printed here is the INDEX that transition-png expects.
    for (std::size_t i = 0; i < set.transitions.size(); ++i) {
        const Transition& t = set.transitions[i];
        out << "transition " << i << " from=" << place(t.from) << " to=" << place(t.to) << " frames=";
        for (std::size_t k = 0; k < t.frameRecords.size(); ++k) out << (k ? "," : "") << t.frameRecords[k];
        // Printed as stored; transition-png treats a negative value as no standing view.
        out << " standing=" << t.standingViewRecord << '\n';
    }
    return 0;
}

// --- PNG export ---------------------------------------------------------------------------

// Where the colours come from: a context's palette, a set's first palette, or grey levels.
struct PaletteSource {
    // Path of a context file; it wins when both paths are given.
    std::optional<std::string> context;
    // Path of a set file, looked at only when there is no context path.
    std::optional<std::string> set;
};

// Returns 256 colours as 0xRRGGBB values. A context is tried first, then a set, and with neither
// the index itself becomes the brightness.
Palette paletteFrom(const PaletteSource& source) {
    if (source.context) {
        // Only the header: the palette sits at the same place in stages, casts and shops.
        const ResourceContainer container = openContainer(toolPath(*source.context));
        const ResourceBytes header = container.record(0);
        // The version is checked before the fixed offset below is relied on.
        if (readU32(header, 0) != resourceContextVersion) throw std::runtime_error("resource context requires Marrowby 1");
        // The palette starts at byte 36 and takes 256 entries of 8 bytes, so the header needs at
        // least 36 + 2048 = 2084 bytes. Checking first keeps readPalette inside the record.
        if (header.size < 36 + 256 * 8) throw std::runtime_error("truncated resource palette");
        return readPalette(header, 36);
    }
    if (source.set) return openSceneSet(toolPath(*source.set)).palettes[0];
    Palette palette{};
    // The multiplication copies k into the red, green and blue bytes: 128 becomes 0x808080.
    for (std::uint32_t k = 0; k < 256; ++k) palette[k] = k * 0x010101u;
    return palette;
}

// Expands count palette indices into packed bytes. The mask pointer also chooses the format: null
// gives three bytes a pixel, otherwise four with alpha. The channel count that callers hand to
// writePng must agree with that choice.
std::vector<std::uint8_t> throughPalette(const std::uint8_t* indices, std::size_t count, const Palette& palette,
                                         const std::uint8_t* mask) {
    const std::size_t channels = mask ? 4 : 3;
    std::vector<std::uint8_t> rgb(count * channels);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t colour = palette[indices[i]];
        // Red is in bits 16 to 23, so 0x102030 is stored as the bytes 10, 20, 30 in hexadecimal.
        rgb[i * channels] = static_cast<std::uint8_t>(colour >> 16);
        rgb[i * channels + 1] = static_cast<std::uint8_t>(colour >> 8);
        rgb[i * channels + 2] = static_cast<std::uint8_t>(colour);
        // Any nonzero mask byte makes the pixel fully opaque, and zero makes it fully transparent.
        if (mask) rgb[i * channels + 3] = mask[i] ? 255 : 0;
    }
    return rgb;
}

// Splits off "--palette CONTEXT", "--set-palette SET" and "--depth FILE" options.
struct ExportOptions {
    PaletteSource palette;
    // Output path for the depth map; empty when none was asked for.
    std::optional<std::string> depth;
    // The remaining words in their original order, so callers can index them by position wherever
    // the options stood.
    ToolArguments rest;
};

ExportOptions exportOptions(const ToolArguments& args, const std::string& usage) {
    ExportOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        if (option != "--palette" && option != "--set-palette" && option != "--depth") {
            options.rest.push_back(option);
            continue;
        }
        // An option as the last word has no value to take.
        if (i + 1 >= args.size()) throw UsageError("usage: " + usage);
        // Steps over the value as well, so it does not end up in `rest`. When an option is
        // repeated, the later value replaces the earlier one.
        const std::string& value = args[++i];
        if (option == "--palette") options.palette.context = value;
        if (option == "--set-palette") options.palette.set = value;
        if (option == "--depth") options.depth = value;
    }
    return options;
}

int runSpritePng(const ToolArguments& args, std::ostream& out) {
    const std::string usage = "vorn_tool sprite-png FILE RECORD OUT.png [--palette CONTEXT | --set-palette SET]";
    const ExportOptions options = exportOptions(args, usage);
    requireArgumentCount(options.rest, 3, 3, usage);
    const std::uint32_t record = parseRecordIndex(options.rest[1]);
    // The palette is resolved before the sprite is decoded and written, so a bad palette file
    // leaves no picture behind.
    const Palette palette = paletteFrom(options.palette);
    const ResourceContainer container = openContainer(toolPath(options.rest[0]));
    const Sprite sprite = decodeSprite(container.record(record));
    // Four channels, because passing the mask makes throughPalette produce RGBA.
    writePng(toolPath(options.rest[2]), sprite.width, sprite.height, 4,
             throughPalette(sprite.pixels.data(), sprite.pixels.size(), palette, sprite.mask.data()));
    out << "wrote " << options.rest[2] << " " << sprite.width << "x" << sprite.height << '\n';
    return 0;
}

// Writes the colour picture and, when a depth path is given, the depth map as a second,
// one-channel picture of the same size.
void exportFrame(const FrameBuffer& frame, const Palette& palette, const std::string& path,
                 const std::optional<std::string>& depthPath, std::ostream& out) {
    const std::size_t count = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height);
    writePng(toolPath(path), frame.width, frame.height, 3, throughPalette(frame.pixels.data(), count, palette, nullptr));
    out << "wrote " << path << " " << frame.width << "x" << frame.height << '\n';
    if (!depthPath) return;
    // The colour picture has been written by this point, so it remains on disk when this error is
    // raised.
    if (!frame.hasDepth) throw std::runtime_error("frame has no depth map");
    // Cut to width × height bytes, the size writePng expects for one channel.
    writePng(toolPath(*depthPath), frame.width, frame.height, 1,
             std::vector<std::uint8_t>(frame.depth.begin(), frame.depth.begin() + static_cast<std::ptrdiff_t>(count)));
    out << "wrote " << *depthPath << " depth\n";
}

int runFramePng(const ToolArguments& args, std::ostream& out) {
    const std::string usage = "vorn_tool frame-png FILE RECORD [RECORD ...] OUT.png [--palette CONTEXT | --set-palette SET] [--depth DEPTH.png]";
    const ExportOptions options = exportOptions(args, usage);
    // The least is FILE, one RECORD and OUT.png.
    if (options.rest.size() < 3) throw UsageError("usage: " + usage);
    std::vector<std::uint32_t> records;
    // Stops before the last word, which is the output path: FILE 4 5 OUT.png gives records 4 and
    // 5.
    for (std::size_t i = 1; i + 1 < options.rest.size(); ++i) records.push_back(parseRecordIndex(options.rest[i]));
    const Palette palette = paletteFrom(options.palette);
    const ResourceContainer container = openContainer(toolPath(options.rest[0]));
    FrameBuffer frame;
    // Only the buffer's final state is exported; the earlier records matter for what they leave in
    // it.
    for (const std::uint32_t record : records) decodeFrame(frame, container.record(record));
    exportFrame(frame, palette, options.rest.back(), options.depth, out);
    return 0;
}

int runTransitionPng(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 3, 3, "vorn_tool transition-png SETFILE INDEX OUTPREFIX");
    const std::uint32_t index = parseRecordIndex(args[1]);
    const SceneSet set = openSceneSet(toolPath(args[0]));
    // With three transitions, indices 0 to 2 pass.
    if (index >= set.transitions.size()) throw UsageError("no transition " + args[1]);
    const Transition& transition = set.transitions[index];
    FrameBuffer frame;
    // The number in the file name is the position k within the transition, not the record number:
    // prefix "t" gives "t-0.png", "t-1.png" and so on.
    for (std::size_t k = 0; k < transition.frameRecords.size(); ++k) {
        decodeFrame(frame, set.container.record(transition.frameRecords[k]));
        exportFrame(frame, set.palettes[0], args[2] + "-" + std::to_string(k) + ".png", std::nullopt, out);
    }
    // Tested before the cast below, which would turn a negative number into a huge record index.
    if (transition.standingViewRecord >= 0) {
        // A separate buffer, so the standing view is decoded from a fresh start and not on top of
        // the last transition frame.
        FrameBuffer view;
        decodeFrame(view, set.container.record(static_cast<std::size_t>(transition.standingViewRecord)));
        exportFrame(view, set.palettes[0], args[2] + "-standing.png", std::nullopt, out);
    }
    return 0;
}

// Nothing else here refers to these objects; constructing them is their whole purpose. Each
// argument text repeats the usage message in its run function, so change both together.
const ToolCommandRegistration contextRegistration({"context", "FILE stage|cast|shop", runContext});
const ToolCommandRegistration setRegistration({"set", "FILE", runSet});
const ToolCommandRegistration spritePngRegistration({"sprite-png", "FILE RECORD OUT.png [--palette CONTEXT | --set-palette SET]", runSpritePng});
const ToolCommandRegistration framePngRegistration(
    {"frame-png", "FILE RECORD [RECORD ...] OUT.png [--palette CONTEXT | --set-palette SET] [--depth DEPTH.png]", runFramePng});
const ToolCommandRegistration transitionPngRegistration({"transition-png", "SETFILE INDEX OUTPREFIX", runTransitionPng});
const ToolCommandRegistration spriteRegistration({"sprite", "FILE RECORD", runSprite});
const ToolCommandRegistration framesRegistration({"frames", "FILE RECORD [RECORD ...]", runFrames});

} // namespace
} // namespace vorn::tool
