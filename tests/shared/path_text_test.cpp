#include "game/audio/sound_bank.hpp"
#include "game/host/resource_index.hpp"
#include "shared/file_system_error.hpp"
#include "shared/path_text.hpp"
#include "tests/support/temp_folder.hpp"

#include <gtest/gtest.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

TEST(PathText, MessageTextIsCodePage1252) {
    // What widen1252 turns back into the real name; what 1252 lacks becomes '?'.
    EXPECT_EQ(pathToMessageText(fs::path(u"Spiel \u00e9 \u00fc \u20ac \u65e5\u672c")), "Spiel \xe9 \xfc \x80 ??");
    EXPECT_EQ(pathToMessageText(fs::path()), "");
#ifndef _WIN32
    // Native names are bytes; broken UTF-8 must not stop a message from being built.
    EXPECT_EQ(pathToMessageText(fs::path("bad\xff name")), "bad? name");
    EXPECT_EQ(pathToSystemText(fs::path(u"Caf\u00e9 \u0100")), "Caf\xe9 ?");
#endif
}

TEST(PathText, FileSystemErrorShowsOperationAndMessageText) {
    const std::error_code code = std::make_error_code(std::errc::permission_denied);
    const fs::path path = fs::path(u"Spiel \u00e9") / "DATA";
    try {
        throw FileSystemError("status", path, code);
    } catch (const fs::filesystem_error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "filesystem error: status: " + code.message() + " [" + pathToMessageText(path) + "]");
        EXPECT_NE(std::string(error.what()).find("Spiel \xe9"), std::string::npos);
        EXPECT_EQ(error.code(), code);
    }
}

TEST(PathText, BankNamesAndResourceKeysAreSystemText) {
    TempFolder game;
    const fs::path name(u"Caf\u00e9 Th\u00e8me.BNK");
    testing::writeFile(game / "DATA" / name, {1});
    const ResourceIndex index = buildResourceIndex(game.path());
    ASSERT_EQ(index.size(), 1u);
    std::string key = pathToSystemText(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    EXPECT_EQ(index.begin()->first, key);
    EXPECT_EQ(soundBankFileName(game / "DATA" / name), pathToSystemText(name));
#ifndef _WIN32
    EXPECT_EQ(key, "caf\xe9 th\xe8me.bnk");
    // Either separator ends the folder part, as the game's own paths use backslashes.
    EXPECT_EQ(soundBankFileName(fs::path(u"C:\\Spiel\\Caf\u00e9.bnk")), "Caf\xe9.bnk");
#endif
}

} // namespace
} // namespace vorn
