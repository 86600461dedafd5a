// The process that checkpoint_kill_win32_test.cpp terminates in the middle of a save: it opens
// the checkpoint at TARGET into a host of GAME_FOLDER, changes the cursor name so that the new
// file differs from the old one, sets the inherited event READY_EVENT (a handle value in
// decimal) and saves over TARGET.
//
//   checkpoint_save_child GAME_FOLDER TARGET READY_EVENT
//
// Exit status 0 after a whole save, 1 when the open or the save failed (the message on
// standard error), 2 on a wrong command line.

#include "game/checkpoint/checkpoint_file.hpp"
#include "game/host/game_host.hpp"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <exception>
#include <filesystem>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: checkpoint_save_child GAME_FOLDER TARGET READY_EVENT\n");
        return 2;
    }
    const std::filesystem::path gameFolder = argv[1];
    const std::filesystem::path target = argv[2];
    const HANDLE ready = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::wcstoull(argv[3], nullptr, 10)));
    try {
        vorn::GameHost host(gameFolder, [](const vorn::GameHost::Media&) {});
        host.loadGame(target);
        host.cursorName = "hand";
        // From here on only the save runs, so the parent's delays are measured from this point.
        if (!SetEvent(ready)) {
            std::fprintf(stderr, "cannot set the ready event\n");
            return 1;
        }
        vorn::saveGame(host, target);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
