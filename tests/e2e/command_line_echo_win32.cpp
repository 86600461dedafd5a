// command_line_echo: stands in for vorn_game.exe where a test needs the exact command line a
// program was started with. Writes it (UTF-8, no line end) to "command-line.txt" in the
// current folder and exits 0.

#include <windows.h>

#include <cstdio>
#include <string>

int wmain() {
    const std::wstring line = GetCommandLineW();
    std::string text;
    if (!line.empty()) {
        const int length =
            WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), nullptr, 0, nullptr, nullptr);
        text.resize(static_cast<std::size_t>(length));
        WideCharToMultiByte(CP_UTF8, 0, line.c_str(), static_cast<int>(line.size()), text.data(), length, nullptr,
                            nullptr);
    }
    FILE* file = _wfopen(L"command-line.txt", L"wb");
    if (!file) return 3;
    std::fwrite(text.data(), 1, text.size(), file);
    return std::fclose(file) == 0 ? 0 : 3;
}
