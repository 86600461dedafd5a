// vorn_tool effect SOURCE.png TARGET.png EFFECT OUTDIR: every step of a visual effect
// (24001 to 24014) from the first picture to the second, as "step-S.png" in OUTDIR for S = 0
// (the source unchanged) to the effect's last step. Both pictures must have the same size.
// Prints "effect steps=N width=W height=H", then "wrote step-S.png" for each picture.
//
// This file also gives the headless runner's render step the compressing PNG encoder.

#include "game/render/visual_effects.hpp"
#include "tools/runner/render_step.hpp"
#include "game/app/png_export.hpp"
#include "tools/vorn_tool/tool_command.hpp"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vorn::tool {
namespace {

struct Picture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels; // 0x00RRGGBB
};

Picture readPicture(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.good() && !file.eof()) throw std::runtime_error("cannot read PNG file");
    int width = 0, height = 0, channels = 0;
    stbi_uc* rgb = bytes.empty() ? nullptr
                                 : stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 3);
    if (rgb == nullptr) throw std::runtime_error("cannot read PNG file");
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = (std::uint32_t{rgb[3 * i]} << 16) | (std::uint32_t{rgb[3 * i + 1]} << 8) | rgb[3 * i + 2];
    stbi_image_free(rgb);
    return picture;
}

int runEffect(const ToolArguments& args, std::ostream& out) {
    const std::string usage = "vorn_tool effect SOURCE.png TARGET.png EFFECT OUTDIR";
    requireArgumentCount(args, 4, 4, usage);
    std::int32_t effect = 0;
    const std::string& text = args[2];
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), effect);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size()) throw UsageError("usage: " + usage);
    const Picture source = readPicture(toolPath(args[0]));
    const Picture target = readPicture(toolPath(args[1]));
    if (source.width != target.width || source.height != target.height)
        throw std::runtime_error("effect pictures differ in size");
    const std::int32_t steps = effectSteps(effect, source.height);
    const std::filesystem::path folder = toolPath(args[3]);
    std::filesystem::create_directories(folder);
    out << "effect steps=" << steps << " width=" << source.width << " height=" << source.height << '\n';
    std::vector<std::uint32_t> output(source.pixels.size());
    for (std::int32_t step = 0; step <= steps; ++step) {
        renderEffectStep(effect, source.width, source.height, step, source.pixels, target.pixels, output);
        const std::string name = "step-" + std::to_string(step) + ".png";
        writePng(folder / name, source.width, source.height, output);
        out << "wrote " << name << '\n';
    }
    return 0;
}

const ToolCommandRegistration registration({"effect", "SOURCE.png TARGET.png EFFECT OUTDIR", runEffect});

} // namespace
} // namespace vorn::tool
