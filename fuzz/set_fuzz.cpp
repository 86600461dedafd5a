// Set files: the input is a container file. What opens is then walked: every movement from
// the first transitions' starts, the standing views of the first few, and the star lookups.

#include "game/formats/scene_set.hpp"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    try {
        const vorn::SceneSet set = vorn::parseSceneSet(vorn::parseContainer({data, size}));
        vorn::FrameBuffer view;
        // Lookups walk the whole register; a few dozen starting points keep each input quick.
        std::size_t walked = 0;
        for (const vorn::Transition& transition : set.transitions) {
            if (walked++ == 64) break;
            for (int action = -1; action <= 1; ++action) vorn::findTransition(set, transition.from, action);
            if (walked <= 4) {
                try {
                    vorn::standingView(set, transition.to, view);
                } catch (const std::runtime_error&) {
                }
            }
        }
        for (std::size_t i = 0; i < set.stars.size() && i < 64; ++i)
            if (vorn::findStar(set, set.stars[i].name) == nullptr) __builtin_trap();
    } catch (const std::runtime_error&) {
    }
    return 0;
}
