// Resource contexts: the input is a container file, opened as a stage, a cast and a shop,
// then the first templates and poses are looked up by name.

#include "game/formats/resource_context.hpp"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    for (const vorn::ContextKind kind : {vorn::ContextKind::stage, vorn::ContextKind::cast, vorn::ContextKind::shop}) {
        try {
            const vorn::ResourceContext context = vorn::parseResourceContext(vorn::parseContainer({data, size}), kind);
            context.scriptBytes();
            // Lookups walk the whole directory; the first few dozen names keep each input quick.
            for (std::size_t t = 0; t < context.templates.size() && t < 32; ++t) {
                const vorn::ResourceTemplate& figure = context.templates[t];
                if (vorn::findTemplate(context, figure.name) == nullptr) __builtin_trap();
                for (std::size_t p = 0; p < figure.poses.size() && p < 32; ++p)
                    if (vorn::findPose(figure, figure.poses[p].name) == nullptr) __builtin_trap();
            }
        } catch (const std::runtime_error&) {
        }
    }
    return 0;
}
