// vorn_tool restore IMAGE WIDTH HEIGHT MASK [NAME=VALUE ...]
//                   [--neighbor IMAGE WIDTH HEIGHT DX DY DISTANCE FRAME MASK VALID ...] [--out FILE]
// Restores one raw image (WIDTH × HEIGHT 32-bit little-endian pixels; MASK a raw file of one
// byte per pixel, or "-") through a fresh restoration cache and prints the restored frame's
// fields. Settings default to those of a settings file without a Restoration section.

#include "tools/vorn_tool/restore_command.hpp"

#include "shared/whole_file.hpp"
#include "tools/vorn_tool/tool_command.hpp"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace vorn::tool {
namespace {

// Reads a raw image, its mask and optional neighbour images, runs them through a RestorationCache
// and prints a summary with a pixel hash. The words are handled in a fixed order: --out is
// removed, the four leading words are read by position, settings follow, and groups of ten words
// describe neighbours. The two functions at the end sit outside the unnamed namespace because
// restore-sprite uses them too.
constexpr const char* usage =
    "vorn_tool restore IMAGE WIDTH HEIGHT MASK [NAME=VALUE ...] "
    "[--neighbor IMAGE WIDTH HEIGHT DX DY DISTANCE FRAME MASK VALID ...] [--out FILE]";

// Accepts decimal digits with an optional minus sign. from_chars skips no spaces and takes no plus
// sign, so " 5" and "+5" are refused.
std::int32_t parseSigned(const std::string& text, const std::string& what) {
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // `stop` must reach the end, or "12x" would pass as 12; a value outside 32 bits sets `error`.
    if (text.empty() || error != std::errc() || stop != end) throw UsageError(what + " must be a signed 32-bit number: " + text);
    return value;
}

bool parseFlag(const std::string& text, const std::string& what) {
    if (text == "0") return false;
    if (text == "1") return true;
    throw UsageError(what + " must be 0 or 1: " + text);
}

// Padded to 16 digits, so 0x1f prints as "000000000000001f".
std::string hex16(std::uint64_t value) {
    std::ostringstream text;
    text << std::hex << std::setw(16) << std::setfill('0') << value;
    return text.str();
}

// Raw pixels. `whole` is cleared when the byte count is not a whole number of pixels: such a
// file can never match the size given.
std::vector<std::uint32_t> readPixels(const std::string& path, bool& whole) {
    const std::vector<std::uint8_t> bytes = readWholeFile(toolPath(path), "cannot read restoration image");
    // Ten bytes give two pixels and clear `whole`; the division below drops the remainder. The
    // caller decides what that means: an error for the main image, an invalid neighbour otherwise.
    whole = bytes.size() % 4 == 0;
    std::vector<std::uint32_t> pixels(bytes.size() / 4);
    // Each byte is widened before its shift, so a high byte moved up by 24 bits does not overflow
    // a signed int.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<std::uint32_t>(bytes[4 * i]) | static_cast<std::uint32_t>(bytes[4 * i + 1]) << 8 |
                    static_cast<std::uint32_t>(bytes[4 * i + 2]) << 16 | static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
    return pixels;
}

std::vector<std::uint8_t> readMask(const std::string& path) {
    // "-" stands for no mask and is passed on as an empty vector.
    if (path == "-") return {};
    return readWholeFile(toolPath(path), "cannot read restoration mask");
}

// Keeps a neighbour's pixels and mask together with the description that refers to them.
struct NeighbourData {
    std::vector<std::uint32_t> pixels;
    std::vector<std::uint8_t> mask;
    TemporalNeighbor neighbour;
};

int runRestore(const ToolArguments& all, std::ostream& out) {
    ToolArguments args;
    std::string outPath;
    // --out is taken out first, wherever it stands, so the positions used below do not shift. A
    // second --out is a usage error.
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == "--out") {
            if (i + 1 >= all.size() || !outPath.empty()) throw UsageError(std::string("usage: ") + usage);
            outPath = all[++i];
            continue;
        }
        args.push_back(all[i]);
    }
    if (args.size() < 4) throw UsageError(std::string("usage: ") + usage);
    const std::int32_t width = parseSigned(args[1], "WIDTH");
    const std::int32_t height = parseSigned(args[2], "HEIGHT");
    RestorationSettings settings;
    std::int32_t frameIndex = 0;
    std::size_t next = 4;
    // Settings end at the first --neighbor. A setting placed after a neighbour group fails the
    // check in the loop below.
    for (; next < args.size() && args[next] != "--neighbor"; ++next)
        if (!applyRestorationOption(args[next], settings, frameIndex)) throw UsageError("unknown restore option: " + args[next]);
    bool whole = true;
    const std::vector<std::uint32_t> pixels = readPixels(args[0], whole);
    if (!whole) throw std::runtime_error("invalid restoration frame");
    const std::vector<std::uint8_t> mask = readMask(args[3]);
    std::vector<NeighbourData> data;
    while (next < args.size()) {
        // A group is --neighbor plus nine words, so next + 9 must still be a valid index: with
        // next at 4, at least 14 words are needed.
        if (args[next] != "--neighbor" || next + 9 >= args.size()) throw UsageError(std::string("usage: ") + usage);
        NeighbourData d;
        d.neighbour.width = parseSigned(args[next + 2], "neighbor WIDTH");
        d.neighbour.height = parseSigned(args[next + 3], "neighbor HEIGHT");
        d.neighbour.dx = parseSigned(args[next + 4], "DX");
        d.neighbour.dy = parseSigned(args[next + 5], "DY");
        d.neighbour.distance = parseSigned(args[next + 6], "DISTANCE");
        d.neighbour.frameIndex = parseSigned(args[next + 7], "FRAME");
        d.neighbour.valid = parseFlag(args[next + 9], "VALID");
        bool neighbourWhole = true;
        d.pixels = readPixels(args[next + 1], neighbourWhole);
        if (!neighbourWhole) d.neighbour.width = 0; // fails the neighbour check, as a size mismatch does
        d.mask = readMask(args[next + 8]);
        data.push_back(std::move(d));
        next += 10;
    }
    std::vector<TemporalNeighbor> neighbours;
    // A second pass, run once `data` has stopped growing, so its elements no longer move while the
    // neighbours refer to them.
    for (NeighbourData& d : data) {
        d.neighbour.pixels = d.pixels;
        d.neighbour.mask = d.mask;
        neighbours.push_back(d.neighbour);
    }
    RestorationCache cache(128ull * 1048576ull);
    const auto frame = cache.restore("vorn_tool", frameIndex, width, height, pixels, mask, settings, neighbours);
    if (!outPath.empty()) {
        std::ofstream file(toolPath(outPath), std::ios::binary);
        for (std::uint32_t p : frame->pixels) {
            // Low byte first, as readPixels expects, so the output can serve as an IMAGE again:
            // 0xFF102030 is written as 30 20 10 FF.
            const char bytes[4] = {static_cast<char>(p & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                                   static_cast<char>((p >> 16) & 0xFF), static_cast<char>(p >> 24)};
            file.write(bytes, 4);
        }
        // Flushing before the test brings out errors still hidden by buffering; a failed open
        // shows up here too.
        if (!file.flush()) throw std::runtime_error("cannot write restored image");
    }
    printRestoredFrame(out, *frame);
    return 0;
}

const ToolCommandRegistration registration(
    {"restore",
     "IMAGE WIDTH HEIGHT MASK [NAME=VALUE ...] [--neighbor IMAGE WIDTH HEIGHT DX DY DISTANCE FRAME MASK VALID ...] [--out FILE]",
     runRestore});

} // namespace

// Only the form of a value is checked here: flags must be 0 or 1 and numbers must fit 32 bits,
// with no limit per setting.
bool applyRestorationOption(const std::string& word, RestorationSettings& settings, std::int32_t& frameIndex) {
    const std::size_t equals = word.find('=');
    // The settings are untouched in this case, and both callers turn the false result into a
    // UsageError.
    if (equals == std::string::npos) return false;
    // Splits at the first '=': "deblock=3" gives "deblock" and "3", while "deblock=" leaves an
    // empty value that parseSigned refuses.
    const std::string name = word.substr(0, equals), value = word.substr(equals + 1);
    if (name == "enabled") settings.enabled = parseFlag(value, name);
    else if (name == "multiscale") settings.multiscale = parseFlag(value, name);
    else if (name == "temporal") settings.temporal = parseFlag(value, name);
    else if (name == "deblock") settings.deblock = parseSigned(value, name);
    else if (name == "chroma") settings.chroma = parseSigned(value, name);
    else if (name == "detail") settings.detail = parseSigned(value, name);
    else if (name == "temporalStrength") settings.temporalStrength = parseSigned(value, name);
    else if (name == "frame") frameIndex = parseSigned(value, name);
    else throw UsageError("unknown restoration setting: " + name);
    return true;
}

// Hashes the pixels with 64-bit FNV-1a, starting from its standard offset basis. Bytes are taken
// from low to high whatever the host's byte order, so the hash equals that of the bytes written by
// --out.
void printRestoredFrame(std::ostream& out, const RestoredFrame& frame) {
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (std::uint32_t p : frame.pixels)
        for (int b = 0; b < 4; ++b) {
            hash ^= (p >> (8 * b)) & 0xFFu;
            // Unsigned overflow wraps modulo 2^64, which FNV-1a relies on.
            hash *= 0x100000001b3ull;
        }
    out << "restored width=" << frame.width << " height=" << frame.height << " pixels=" << hex16(hash)
        << " changed=" << frame.changedPixels << " accepted=" << frame.acceptedBlocks << " rejected=" << frame.rejectedBlocks
        << '\n';
}

} // namespace vorn::tool
