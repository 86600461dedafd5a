// Puppet files from arbitrary bytes: opening, the look-ups and every line track may fail
// only with the named errors.

#include "game/formats/puppet.hpp"

#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 18)) return 0;
    try {
        const vorn::Puppet puppet = vorn::parsePuppet(vorn::parseContainer({data, size}));
        for (std::size_t i = 0; i < puppet.lines.size(); ++i) {
            puppet.findLine(puppet.lines[i].name);
            try {
                puppet.lineTrack(i);
            } catch (const std::runtime_error&) {
            }
        }
        for (const vorn::PuppetReply& reply : puppet.replies) puppet.findReply(reply.text);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
