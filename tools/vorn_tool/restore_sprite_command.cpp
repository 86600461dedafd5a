// vorn_tool restore-sprite FILE stage|cast|shop RECORD OUTDIR [NAME=VALUE ...]
// Restores one sprite of a resource context, shown through the context's palette, and writes
// "before.png" and "after.png" (RGBA, transparent where the sprite is) into OUTDIR, then prints
// the restored frame's line as `vorn_tool restore` does. Restoration is switched on unless
// "enabled=0" is given; the other settings default as in `vorn_tool restore`.

#include "game/formats/resource_context.hpp"
#include "game/formats/sprite.hpp"
#include "game/app/png_export.hpp"
#include "tools/vorn_tool/restore_command.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

ContextKind contextKind(const std::string& text) {
    if (text == "stage") return ContextKind::stage;
    if (text == "cast") return ContextKind::cast;
    if (text == "shop") return ContextKind::shop;
    throw UsageError("kind must be stage, cast or shop: " + text);
}

std::vector<std::uint8_t> rgba(const std::vector<std::uint32_t>& pixels, const std::vector<std::uint8_t>& mask) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        bytes.push_back(static_cast<std::uint8_t>(pixels[i] >> 16));
        bytes.push_back(static_cast<std::uint8_t>(pixels[i] >> 8));
        bytes.push_back(static_cast<std::uint8_t>(pixels[i]));
        bytes.push_back(mask[i] ? 255 : 0);
    }
    return bytes;
}

int runRestoreSprite(const ToolArguments& args, std::ostream& out) {
    if (args.size() < 4) throw UsageError("usage: vorn_tool restore-sprite FILE stage|cast|shop RECORD OUTDIR [NAME=VALUE ...]");
    const ResourceContext context = openResourceContext(toolPath(args[0]), contextKind(args[1]));
    const std::uint32_t record = parseRecordIndex(args[2]);
    RestorationSettings settings;
    settings.enabled = true;
    std::int32_t frameIndex = 0;
    for (std::size_t i = 4; i < args.size(); ++i)
        if (!applyRestorationOption(args[i], settings, frameIndex)) throw UsageError("unknown restore option: " + args[i]);
    const Sprite sprite = decodeSprite(context.container.record(record));
    std::vector<std::uint32_t> pixels(sprite.pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | context.palette[sprite.pixels[i]];
    RestorationCache cache(128ull * 1048576ull);
    const auto frame = cache.restore("sprite-" + std::to_string(record), frameIndex, sprite.width, sprite.height, pixels,
                                     sprite.mask, settings, {});
    const std::filesystem::path folder = toolPath(args[3]);
    std::filesystem::create_directories(folder);
    writePng(folder / "before.png", sprite.width, sprite.height, 4, rgba(pixels, sprite.mask));
    writePng(folder / "after.png", sprite.width, sprite.height, 4, rgba(frame->pixels, sprite.mask));
    printRestoredFrame(out, *frame);
    return 0;
}

const ToolCommandRegistration registration(
    {"restore-sprite", "FILE stage|cast|shop RECORD OUTDIR [NAME=VALUE ...]", runRestoreSprite});

} // namespace
} // namespace vorn::tool
