/*
 * Checks how launcher settings travel between an INI file and LauncherSettings. Reading starts
 * from defaults, ignores the case of sections and keys, and holds numbers to their ranges. Writing
 * puts values down as given and keeps whatever else an existing file contains. Most tests make a
 * real file in a temporary folder and read it back through the public functions. The last one
 * changes a process-wide environment variable to check where the default file is looked for.
 */
#include "shared/code_page_1252.hpp"
#include "shared/environment.hpp"
#include "shared/ini_document.hpp"
#include "shared/launcher_settings.hpp"
#include "tests/support/temp_folder.hpp"
#include "tools/authoring/settings_file_writer.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace vorn {
namespace {

using authoring::SettingsEncoding;
using authoring::writeSettingsLines;
using testing::TempFolder;

// Goes through a real file, so decoding is tested along with parsing. The settings are returned by
// value and do not depend on the folder, which lasts only for this call.
LauncherSettings readLines(const std::vector<std::string>& lines,
                           SettingsEncoding encoding = SettingsEncoding::Utf16WithBom) {
    TempFolder folder;
    testing::writeFile(folder / "settings.ini", writeSettingsLines(lines, encoding));
    return readSettings(folder / "settings.ini");
}

TEST(ReadSettings, MissingOrEmptyFilesGiveDefaults) {
    TempFolder folder;
    EXPECT_EQ(readSettings(folder / "absent.ini"), LauncherSettings{});
    EXPECT_EQ(readLines({}), LauncherSettings{});
    EXPECT_FALSE(readLines({}).restorationEnabled);
}

TEST(ReadSettings, UnreadableFileGivesDefaults) {
    // A folder in the file's place cannot be read; the game still starts with the defaults.
    TempFolder folder;
    // Writing a file below settings.ini makes settings.ini itself a folder.
    testing::writeFile(folder / "settings.ini" / "Display", {'x'});
    EXPECT_EQ(readSettings(folder / "settings.ini"), LauncherSettings{});
}

TEST(ReadSettings, RestorationFollowsSmoothScalingOnlyWhenItsKeyIsMissing) {
    // With no Enabled key, SmoothScaling=1 turns restoration on as well. The next check shows that
    // an explicit Enabled=0 wins over it.
    EXPECT_TRUE(readLines({"[Display]", "SmoothScaling=1"}).restorationEnabled);
    EXPECT_FALSE(readLines({"[Display]", "SmoothScaling=1", "[Restoration]", "Enabled=0"})
                     .restorationEnabled);
    EXPECT_TRUE(readLines({"[Restoration]", "Enabled=1"}).restorationEnabled);
}

TEST(ReadSettings, ValuesAreHeldToTheirRanges) {
    struct Case {
        std::string section, line;
        // A pointer to member lets one loop check a different field in each case.
        std::int32_t LauncherSettings::*field;
        std::int32_t expected;
    };
    // Numbers out of range move to the nearest bound instead of falling back to the default: 200
    // becomes 512, not 1024. The twenty-digit width does not fit even 64 bits, so parsing has to
    // saturate rather than wrap for it to end at 16384. An empty value differs from a bad one: it
    // gives the default 1024, where a 0 would have been raised to 512.
    const Case cases[] = {
        {"Display", "Width=100000", &LauncherSettings::width, 16384},
        {"Display", "Width=200", &LauncherSettings::width, 512},
        {"Display", "Height=-5", &LauncherSettings::height, 384},
        {"Restoration", "CacheMiB=1", &LauncherSettings::cacheMiB, 16},
        {"Restoration", "Detail=99", &LauncherSettings::detail, 35},
        {"Restoration", "TemporalStrength=51", &LauncherSettings::temporalStrength, 50},
        {"Audio", "Volume=250", &LauncherSettings::volume, 100},
        {"Audio", "Volume=true", &LauncherSettings::volume, 0},      // not a number reads as 0
        {"Audio", "Volume=  42xyz ", &LauncherSettings::volume, 42}, // digits up to the junk
        {"Audio", "volume=7", &LauncherSettings::volume, 7},         // keys ignore case
        {"Display", "Width=99999999999999999999", &LauncherSettings::width, 16384},
        {"Display", "Width=", &LauncherSettings::width, 1024}, // empty counts as absent
    };
    for (const Case& c : cases)
        EXPECT_EQ(readLines({"[" + c.section + "]", c.line}).*c.field, c.expected) << c.line;

    // 7 counts as on but -3 as off, so a flag is not simply any nonzero number.
    const LauncherSettings flags = readLines({"[display]", "Fullscreen=7", "IntegerScaling=-3"},
                                             SettingsEncoding::Ansi1252);
    EXPECT_TRUE(flags.fullscreen);
    EXPECT_FALSE(flags.integerScaling);
}

TEST(ReadSettings, RootKeepsItsTextUpToTheLimit) {
    EXPECT_EQ(readLines({"[Game]", "Root=C:\\Games\\Caf\xe9"}, SettingsEncoding::Ansi1252).root,
              u"C:\\Games\\Caf\u00e9");
    // The quotes around the value are dropped. In the next check a root that is too long is cut to
    // the limit, not refused.
    EXPECT_EQ(readLines({"[Game]", "Root=\"D:\\quoted\""}).root, u"D:\\quoted");
    EXPECT_EQ(readLines({"[Game]", "Root=" + std::string(40000, 'x')}).root.size(), settingsRootLimit);
}

TEST(WriteSettings, NewFileIsUtf16WithTheKeysInOrder) {
    TempFolder folder;
    // Neither folder exists yet, so writeSettings has to create both.
    const auto path = folder / "new" / "deeper" / "settings.ini";
    LauncherSettings settings;
    settings.width = 1280;
    settings.volume = -4; // written as given; held to range only when read
    settings.root = u"E:\\Tessaline \u00e9";
    writeSettings(path, settings);

    const auto bytes = testing::readFile(path);
    ASSERT_GE(bytes.size(), 2u);
    // FF FE is the byte order mark of little-endian UTF-16.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFE);
    const std::vector<std::string> expected = {
        "[Display]", "Width=1280", "Height=768", "Fullscreen=0", "IntegerScaling=0",
        "SmoothScaling=0", "[Restoration]", "Enabled=0", "Deblock=40", "Chroma=45", "Detail=15",
        "Multiscale=1", "Temporal=0", "TemporalStrength=35", "CacheMiB=128", "[Audio]",
        "Volume=-4", "[Game]", "Captions=0", "SkipIntro=0", "Root=E:\\Tessaline \xe9"};
    // Compares the whole file, so a changed order, an added key or another line ending fails here
    // too.
    EXPECT_EQ(bytes, writeSettingsLines(expected, SettingsEncoding::Utf16WithBom));

    LauncherSettings reread = readSettings(path);
    EXPECT_EQ(reread.volume, 0);
    // The one field that reading changed, from -4 up to 0, is put back so that all the others can
    // be compared at once.
    reread.volume = settings.volume;
    EXPECT_EQ(reread, settings);
}

TEST(WriteSettings, KeepsOtherSectionsKeysAndEncoding) {
    TempFolder folder;
    const auto path = folder / "settings.ini";
    // The file already has a display section in lower case, with one known key and one unknown.
    testing::writeFile(path, writeSettingsLines({"; launcher notes", "[Other]", "Name=x", "",
                                                 "[display]", "Width=640", "Extra=5"},
                                                SettingsEncoding::Ansi1252));
    LauncherSettings settings;
    settings.fullscreen = true;
    writeSettings(path, settings);
    const auto bytes = testing::readFile(path);
    const std::string text(bytes.begin(), bytes.end());
    // rfind from position 0 tests for a prefix, so only the start of the file is pinned. Width
    // changes in place from 640 to the default 1024, Extra stays where it was, and the missing
    // keys go after it in the same section. The header keeps its lower-case spelling.
    EXPECT_EQ(text.rfind("; launcher notes\r\n[Other]\r\nName=x\r\n\r\n[display]\r\nWidth=1024\r\n"
                         "Extra=5\r\nHeight=768\r\nFullscreen=1\r\n",
                         0),
              0u)
        << text;
    EXPECT_EQ(readSettings(path), settings);
}

// The value's trailing space is trimmed, and the later k lines do not replace the first. A
// repeated section is still searched for keys that the first one lacks, which is how j is found.
TEST(IniDocument, FirstSectionAndKeyWin) {
    const IniDocument document = IniDocument::parse(writeSettingsLines(
        {"[A]", "k = first ", "k=second", "[a]", "k=third", "j=only-here"},
        SettingsEncoding::Utf16WithBom));
    EXPECT_EQ(document.value(u"A", u"K"), u"first");
    EXPECT_EQ(document.value(u"A", u"j"), u"only-here");
    EXPECT_FALSE(document.value(u"B", u"k"));
}

// Sets or (with nothing) removes an environment variable of this process. On Windows the wide
// call: the narrow one takes ANSI text and would garble a folder name outside the code page.
void setEnvironment(const std::u16string& name, const std::optional<std::u16string>& value) {
#ifdef _WIN32
    // Copying unit by unit is enough, because wchar_t holds a UTF-16 unit on Windows.
    const std::wstring wideName(name.begin(), name.end());
    const std::wstring wideValue = value ? std::wstring(value->begin(), value->end()) : std::wstring();
    // An empty value makes this call remove the variable, so on Windows an empty string and
    // nothing have the same effect.
    _wputenv_s(wideName.c_str(), wideValue.c_str());
#else
    // Here the two differ: an empty string leaves the variable present but empty. The final 1 lets
    // setenv replace a value that is already there.
    if (value)
        setenv(utf8FromUtf16(name).c_str(), utf8FromUtf16(*value).c_str(), 1);
    else
        unsetenv(utf8FromUtf16(name).c_str());
#endif
}

TEST(DefaultSettingsPath, NeedsLocalAppData) {
    // The variable belongs to the whole process, so its old value is kept and set again at the
    // end, or removed again if there was none.
    const std::optional<std::u16string> saved = readEnvironmentVariable(u"LOCALAPPDATA");
    TempFolder folder;
    // A user name outside ASCII and outside code page 1252 must still give the right folder.
    const std::filesystem::path base = folder / std::filesystem::path(u"Benutzer \u00e9 \u65e5\u672c");
    setEnvironment(u"LOCALAPPDATA", base.u16string());
    EXPECT_EQ(defaultSettingsPath(), base / "Ostrevan" / "settings.ini");
    for (const std::u16string& bad : {std::u16string(), std::u16string(32768, u'a')}) {
        setEnvironment(u"LOCALAPPDATA", bad);
        const auto stored = readEnvironmentVariable(u"LOCALAPPDATA");
        // A refused long value would leave the check below testing something else, so that case is
        // skipped. The empty value is not skipped, since empty and removed must both be rejected.
        if (!bad.empty() && (!stored || stored->size() != bad.size())) continue; // the platform refuses it
        try {
            defaultSettingsPath();
            ADD_FAILURE() << "accepted a folder of " << bad.size() << " characters";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "LOCALAPPDATA is unavailable");
        }
    }
    setEnvironment(u"LOCALAPPDATA", std::nullopt);
    EXPECT_THROW(defaultSettingsPath(), std::runtime_error);
    setEnvironment(u"LOCALAPPDATA", saved);
}

} // namespace
} // namespace vorn
