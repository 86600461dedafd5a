#pragma once
// The game program's log: 8-bit text, one record per line ended by "\n", no timestamps,
// replacing any earlier file.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace vorn {

class GameLog {
public:
    // Creates the log's parent folders (a FileSystemError naming "create_directories" on
    // failure) and opens the file for writing ("cannot create game report").
    explicit GameLog(const std::filesystem::path& path);

    void write(std::string_view text); // written as given, no conversion
    void flush();

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
};

} // namespace vorn
