// vorn_sample_game SOURCE OUT: builds the sample game's installation folder from its
// sources (a manifest and script texts) with the authoring library.
// vorn_sample_game --cursors OUT: writes the cursor files and the resource script that the
// build compiles into the folder's "mb.exe".

#include "tools/sample_game/sample_cursors.hpp"
#include "tools/sample_game/sample_manifest.hpp"

#include <exception>
#include <iostream>
#include <string_view>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vorn_sample_game SOURCE OUT | --cursors OUT\n";
        return 2;
    }
    try {
        if (std::string_view(argv[1]) == "--cursors") {
            vorn::sample::writeSampleCursorSources(argv[2]);
            return 0;
        }
        const auto files = vorn::sample::readManifest(argv[1]);
        vorn::sample::writeGameFolder(files, argv[2]);
        std::cout << "sample game: " << files.size() << " files in " << argv[2] << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
