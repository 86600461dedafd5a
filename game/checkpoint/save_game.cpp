// Saving: refuse while the game is busy or when the target lies in the read-only game folder,
// then write the file beside the target under a temporary name and move it over the target.

#include "game/checkpoint/checkpoint_file.hpp"
#include "game/checkpoint/process_id.hpp"

#include "shared/file_operations.hpp"
#include "shared/file_system_error.hpp"
#include "shared/path_text.hpp"

#include <cwctype>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vorn {

namespace {

std::u16string lowered(std::u16string text) {
    for (char16_t& unit : text) unit = static_cast<char16_t>(std::towlower(static_cast<std::wint_t>(unit)));
    return text;
}

std::filesystem::path canonicalFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(folder, error);
    if (error) throw FileSystemError("canonical", folder, error);
    return canonical;
}

bool insideGameFolder(const std::filesystem::path& gameFolder, const std::filesystem::path& target) {
    const std::u16string separator(1, static_cast<char16_t>(std::filesystem::path::preferred_separator));
    const std::u16string prefix = lowered(pathToUtf16(canonicalFolder(gameFolder))) + separator;
    std::filesystem::path parent = target.parent_path();
    if (parent.empty()) parent = ".";
    const std::u16string canonicalTarget =
        lowered(pathToUtf16(canonicalFolder(parent)) + separator + pathToUtf16(target.filename()));
    return canonicalTarget.size() >= prefix.size() && canonicalTarget.compare(0, prefix.size(), prefix) == 0;
}

bool hasSaveExtension(const std::filesystem::path& target) {
    std::u16string name = pathToUtf16(target.filename());
    const std::size_t colon = name.find(u':'); // an alternate data stream is not part of the name
    if (colon != std::u16string::npos) name.resize(colon);
    const std::size_t dot = name.rfind(u'.');
    if (name == u"." || name == u".." || dot == std::u16string::npos || dot == 0) return false;
    return lowered(name.substr(dot)) == u".vornsave";
}

std::filesystem::path temporaryBeside(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary += ".tmp." + std::to_string(currentProcessId());
    return temporary;
}

} // namespace

void saveGame(GameHost& host, const std::filesystem::path& path) {
    if (host.busy()) throw std::runtime_error("finish the current conversation or movement before saving");
    if (insideGameFolder(host.gameFolder, path))
        throw std::runtime_error("save outside the read-only original game folder");
    if (!hasSaveExtension(path)) throw std::runtime_error("native saves require the .vornsave extension");
    if (host.dialogueStateReader()) host.savedDialogueWords = host.dialogueStateReader()();
    const std::vector<std::uint8_t> file = encodeCheckpoint(host);

    FileOperations files;
    const std::filesystem::path temporary = temporaryBeside(path);
    // A temporary file left by an earlier failed save of this process is written afresh.
    files.remove(temporary);
    if (!files.createTemporary(temporary)) throw std::runtime_error("could not write checkpoint");
    const bool written = files.writeTemporary(file) && files.flushTemporary();
    // Closing can be the first to report a failed write.
    if (!files.closeTemporary() || !written) {
        files.remove(temporary);
        throw std::runtime_error("could not write checkpoint");
    }
    if (!files.replace(temporary, path)) {
        std::error_code error;
        std::filesystem::remove(temporary, error);
        if (error) throw FileSystemError("remove", temporary, error);
        throw std::runtime_error("could not replace checkpoint file");
    }
}

void installCheckpoints(GameHost& host) {
    host.setCheckpointOperations([](GameHost& target, const std::filesystem::path& path) { saveGame(target, path); },
                                 [](GameHost& target, const std::filesystem::path& path) { target.loadGame(path); });
}

} // namespace vorn
