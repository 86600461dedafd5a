// vorn_sample_game SOURCE OUT: builds the sample game's installation folder from its
// sources (a manifest and script texts) with the authoring library.

#include "tools/sample_game/sample_manifest.hpp"

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: vorn_sample_game SOURCE OUT\n";
        return 2;
    }
    try {
        const auto files = vorn::sample::readManifest(argv[1]);
        vorn::sample::writeGameFolder(files, argv[2]);
        std::cout << "sample game: " << files.size() << " files in " << argv[2] << '\n';
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "error: " << error.what() << '\n';
        return 1;
    }
}
