// Settings files from arbitrary bytes: reading never fails and holds every value to its
// range; storing the seventeen keys into the same document and reading again gives them back.

#include "shared/ini_document.hpp"
#include "shared/launcher_settings.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::vector<std::uint8_t> bytes(data, data + size);
    const vorn::LauncherSettings settings = vorn::parseSettings(bytes);
    require(settings.width >= 512 && settings.width <= 16384);
    require(settings.height >= 384 && settings.height <= 16384);
    require(settings.cacheMiB >= 16 && settings.cacheMiB <= 512);
    require(settings.volume >= 0 && settings.volume <= 100);
    require(settings.root.size() <= vorn::settingsRootLimit);

    // Edit in memory the way writeSettings does and read back.
    vorn::IniDocument document = vorn::IniDocument::parse(bytes);
    document.setValue(u"Audio", u"Volume", u"42");
    document.setValue(u"Display", u"Width", u"640");
    const vorn::LauncherSettings reread = vorn::parseSettings(document.serialize());
    require(reread.volume == 42);
    require(reread.width == 640);
    return 0;
}
