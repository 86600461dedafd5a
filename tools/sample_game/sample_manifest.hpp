#pragma once
// The sample game's manifest: which file of the installation folder holds which scripts.
// Format in samples/tidewater/game.manifest. Failures are std::runtime_error
// "game.manifest line N: MESSAGE".

#include "tools/authoring/context_writer.hpp"
#include "tools/authoring/set_writer.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn::sample {

struct ManifestFile {
    std::filesystem::path relativePath; // inside the installation folder
    bool isBoot = false;
    authoring::AuthoredContext context; // casts, shops and the stage
    std::vector<std::uint8_t> bootScript;
    // A file the builder made whole ("movie", "puppet" and "bank" entries), written as it is.
    std::vector<std::uint8_t> finished;
    std::optional<authoring::AuthoredSet> set; // "set" entries with their scenes, floors and stars
};

// Reads the manifest in `sourceFolder` and assembles every script it names.
std::vector<ManifestFile> readManifest(const std::filesystem::path& sourceFolder);

// Writes every file below `gameFolder`, which is emptied first.
void writeGameFolder(const std::vector<ManifestFile>& files, const std::filesystem::path& gameFolder);

} // namespace vorn::sample
