// vorn_tool sound FILE RECORD: the decoded sound of one record, with a digest of its samples.

#include "game/formats/fnv1a.hpp"
#include "game/formats/resource_container.hpp"
#include "game/formats/sound_clip.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

// Feeds each sample low byte first, passing the running hash into the next call, so the digest
// does not depend on the host's byte order. Sample -2 becomes 0xFFFE and is hashed as FE FF; an
// empty clip yields the offset basis itself.
std::uint64_t hashSamples(const std::vector<std::int16_t>& samples) {
    std::uint64_t hash = fnv1aOffsetBasis;
    for (std::int16_t sample : samples) {
        const auto value = static_cast<std::uint16_t>(sample);
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>(value >> 8)};
        hash = fnv1a64(bytes, 2, hash);
    }
    return hash;
}

int runSound(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 2, 2, "vorn_tool sound FILE RECORD");
    // Parsed before the file is opened, so a malformed number is reported as a usage error even if
    // the file is missing.
    const std::uint32_t record = parseRecordIndex(args[1]);
    const ResourceContainer container = openContainer(toolPath(args[0]));
    const SoundClip clip = decodeSound(container.record(record));
    out << "sound rate=" << clip.rate << " samples=" << clip.samples.size()
        << " data=" << hex64(hashSamples(clip.samples)) << '\n';
    return 0;
}

const ToolCommandRegistration registration({"sound", "FILE RECORD", runSound});

} // namespace
} // namespace vorn::tool
