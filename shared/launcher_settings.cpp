/*
 * Moves the settings between the record and the INI file, driven by one table that reading,
 * writing and describing all walk in the same order. Reading starts from the defaults and passes
 * each value through integer parsing and a range check. Writing loads the existing file first,
 * edits the keys inside it and hands the complete new bytes to replaceFileContents. "Root" is text
 * rather than a number, so it stands outside the table and each of the three handles it separately
 * after the loop.
 */
#include "shared/launcher_settings.hpp"

#include "shared/code_page_1252.hpp"
#include "shared/environment.hpp"
#include "shared/file_replacement.hpp"
#include "shared/file_system_error.hpp"
#include "shared/ini_document.hpp"

#include <limits>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vorn {

namespace {

// One key of the file: where it lives in the record, its read default and range. Flags are
// read as numbers held to 0..1, then tested for nonzero.
struct SettingsKey {
    // Exactly one of `number` and `flag` is set in a row; the loops test `number` and otherwise
    // use `flag` without checking it. Section and key names must be plain ASCII, because
    // describeSettings narrows them character by character.
    const char16_t* section;
    const char16_t* key;
    std::int32_t LauncherSettings::*number;
    bool LauncherSettings::*flag;
    std::int32_t readDefault;
    std::int32_t low;
    std::int32_t high;
};

// Marks a read default that is taken from the smoothScaling value already read. The smallest
// 32-bit number lies outside every range in the table, so it cannot be mistaken for a real
// default.
constexpr std::int32_t followsSmoothScaling = std::numeric_limits<std::int32_t>::min();

// The order matters: "SmoothScaling" must come before "Enabled", whose default depends on it, and
// new sections are written to a file in this order. The other read defaults match the initial
// values in LauncherSettings; keep them equal, or a missing file and a missing key would give
// different settings.
const SettingsKey settingsKeys[] = {
    {u"Display", u"Width", &LauncherSettings::width, nullptr, 1024, 512, 16384},
    {u"Display", u"Height", &LauncherSettings::height, nullptr, 768, 384, 16384},
    {u"Display", u"Fullscreen", nullptr, &LauncherSettings::fullscreen, 0, 0, 1},
    {u"Display", u"IntegerScaling", nullptr, &LauncherSettings::integerScaling, 0, 0, 1},
    {u"Display", u"SmoothScaling", nullptr, &LauncherSettings::smoothScaling, 0, 0, 1},
    {u"Restoration", u"Enabled", nullptr, &LauncherSettings::restorationEnabled,
     followsSmoothScaling, 0, 1},
    {u"Restoration", u"Deblock", &LauncherSettings::deblock, nullptr, 40, 0, 100},
    {u"Restoration", u"Chroma", &LauncherSettings::chroma, nullptr, 45, 0, 100},
    {u"Restoration", u"Detail", &LauncherSettings::detail, nullptr, 15, 0, 35},
    {u"Restoration", u"Multiscale", nullptr, &LauncherSettings::multiscale, 1, 0, 1},
    {u"Restoration", u"Temporal", nullptr, &LauncherSettings::temporal, 0, 0, 1},
    {u"Restoration", u"TemporalStrength", &LauncherSettings::temporalStrength, nullptr, 35, 0, 50},
    {u"Restoration", u"CacheMiB", &LauncherSettings::cacheMiB, nullptr, 128, 16, 512},
    {u"Audio", u"Volume", &LauncherSettings::volume, nullptr, 100, 0, 100},
    {u"Game", u"Captions", nullptr, &LauncherSettings::captions, 0, 0, 1},
    {u"Game", u"SkipIntro", nullptr, &LauncherSettings::skipIntro, 0, 0, 1},
};
constexpr const char16_t* rootSection = u"Game";
constexpr const char16_t* rootKey = u"Root";

// A decimal integer as the profile reader takes it: optional sign, then digits up to the
// first other character; no digits reads as 0. Values beyond 32 bits are held at its ends.
std::int32_t parseProfileInteger(std::u16string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i] - u'0');
        // Holding the value at 2^32 after each digit keeps the next multiplication within 64 bits
        // however long the number is, and it is still beyond both 32-bit ends. So "99999999999"
        // ends as 2147483647 and "-99999999999" as -2147483648.
        if (value > (std::int64_t{1} << 32)) value = std::int64_t{1} << 32;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

std::int32_t holdToRange(std::int32_t value, std::int32_t low, std::int32_t high) {
    return value < low ? low : (value > high ? high : value);
}

// The digits and the minus sign are ASCII, so widening each character gives the right UTF-16 text.
std::u16string decimal(std::int32_t value) {
    const std::string text = std::to_string(value);
    return std::u16string(text.begin(), text.end());
}

std::string narrowAscii(const char16_t* text) {
    std::string out;
    for (; *text; ++text) out += static_cast<char>(*text);
    return out;
}

} // namespace

std::filesystem::path defaultSettingsPath() {
    const auto folder = readEnvironmentVariable(u"LOCALAPPDATA");
    if (!folder || folder->empty() || folder->size() >= 32768)
        throw std::runtime_error("LOCALAPPDATA is unavailable");
    return pathFromNative(*folder) / "Ostrevan" / "settings.ini";
}

LauncherSettings readSettings(const std::filesystem::path& path) {
    // A file that is missing, is a folder or is locked by another program leaves the
    // defaults: the game must still start.
    const auto bytes = FileOperations().readFile(path);
    // The defaults come straight from the record's initial values here, without a pass through the
    // table.
    return bytes ? parseSettings(*bytes) : LauncherSettings{};
}

// Text that is not a number does not fall back to the default: "Width=abc" parses as 0 and is
// raised to 512, while a missing or empty "Width" gives 1024. "Width=20000" is lowered to 16384.
LauncherSettings parseSettings(const std::vector<std::uint8_t>& bytes) {
    LauncherSettings settings;
    const IniDocument document = IniDocument::parse(bytes);
    for (const SettingsKey& entry : settingsKeys) {
        std::int32_t readDefault = entry.readDefault;
        // An "Enabled" key in the file still wins; a file without one turns restoration on exactly
        // when smooth scaling is on.
        if (readDefault == followsSmoothScaling) readDefault = settings.smoothScaling ? 1 : 0;
        const auto text = document.value(entry.section, entry.key);
        // An empty value counts as absent, as the profile reader treats it.
        const std::int32_t raw = (text && !text->empty()) ? parseProfileInteger(*text) : readDefault;
        const std::int32_t value = holdToRange(raw, entry.low, entry.high);
        if (entry.number)
            settings.*entry.number = value;
        else
            settings.*entry.flag = value != 0;
    }
    // Unlike the numbers, an empty "Root" is taken as it stands, which equals the default.
    if (auto root = document.value(rootSection, rootKey)) {
        if (root->size() > settingsRootLimit) root->resize(settingsRootLimit);
        settings.root = std::move(*root);
    }
    return settings;
}

void writeSettings(const std::filesystem::path& path, const LauncherSettings& settings) {
    FileOperations files;
    writeSettings(path, settings, files);
}

// Everything up to replaceFileContents only reads the file or makes folders, so an exception
// before that point leaves the file untouched.
void writeSettings(const std::filesystem::path& path, const LauncherSettings& settings, FileOperations& files) {
    std::error_code error;
    // A bare file name has no parent folder, so there is nothing to create.
    if (path.has_parent_path()) {
        files.createDirectories(path.parent_path(), error);
        if (error) throw FileSystemError("create_directories", path.parent_path(), error);
    }
    // The answer decides two things later: whether old text must be kept, and which message a
    // failed replacement gives.
    const bool existing = files.exists(path, error);
    if (error) throw FileSystemError("exists", path, error);

    // A new file is UTF-16 from its first byte, so that every key is stored as wide text.
    std::vector<std::uint8_t> original{0xFF, 0xFE};
    if (existing) {
        // Without the old text its other sections would be lost: leave the file alone.
        auto bytes = files.readFile(path);
        if (!bytes) throw std::runtime_error("cannot save launcher settings");
        original = std::move(*bytes);
    }
    // The two mark bytes alone parse to a document with no lines that is set to UTF-16, so a new
    // file takes the same path as an old one and its sections are appended one by one.
    IniDocument document = IniDocument::parse(original);
    for (const SettingsKey& entry : settingsKeys) {
        // Numbers are stored as the record holds them, without a range check; parseSettings
        // applies the range when the file is read.
        const std::int32_t value =
            entry.number ? settings.*entry.number : (settings.*entry.flag ? 1 : 0);
        document.setValue(entry.section, entry.key, decimal(value));
    }
    std::u16string root = settings.root;
    if (root.size() > settingsRootLimit) root.resize(settingsRootLimit);
    // "Game" exists by now, since the table's last rows put it there if it was missing, so a new
    // "Root" joins that section.
    document.setValue(rootSection, rootKey, root);

    const ReplacementStep failed = replaceFileContents(path, document.serialize(), files);
    if (failed == ReplacementStep::None) return;
    // For a new file, failing to make the temporary file or to move it into place means that
    // nothing was created; a failed write or flush is reported as a failed save. For an existing
    // file every failure is a failed save.
    const bool notCreated = failed == ReplacementStep::CreateTemporary || failed == ReplacementStep::Replace;
    if (!existing && notCreated) throw std::runtime_error("cannot create launcher settings");
    throw std::runtime_error("cannot save launcher settings");
}

// Values are shown as the record holds them, neither held to a range nor shortened.
std::string describeSettings(const LauncherSettings& settings) {
    std::string text;
    for (const SettingsKey& entry : settingsKeys) {
        const std::int32_t value =
            entry.number ? settings.*entry.number : (settings.*entry.flag ? 1 : 0);
        text += narrowAscii(entry.section) + "." + narrowAscii(entry.key) + "=" +
                std::to_string(value) + "\n";
    }
    text += narrowAscii(rootSection) + std::string(".") + narrowAscii(rootKey) + "=" +
            utf8FromUtf16(settings.root) + "\n";
    return text;
}

} // namespace vorn
