// Sound banks and WAV export:
//   vorn_tool bank FILE             identifiers, split and playlist of a sound bank
//   vorn_tool sound-wav FILE RECORD OUT.wav
//   vorn_tool theme-wav FILE OUT.wav

#include "game/audio/sound_bank.hpp"
#include "game/formats/resource_container.hpp"
#include "game/formats/sound_clip.hpp"
#include "tools/authoring/file_output.hpp"
#include "tools/authoring/wav_writer.hpp"
#include "tools/vorn_tool/tool_command.hpp"

namespace vorn::tool {
namespace {

// Exceptions from opening the container or reading the bank pass through to the command's caller.
SoundBank openBankFile(const std::string& file) {
    return SoundBank(openContainer(toolPath(file)), toolPath(file));
}

// The bytes are written before the line is printed, so a write that throws leaves no "wrote" line.
// The name is echoed as it was typed, not as `toolPath` resolved it.
void saveWav(const SoundClip& clip, const std::string& file, std::ostream& out) {
    authoring::writeBytesToFile(toolPath(file), authoring::writeWav(clip.samples, clip.rate));
    out << "wrote " << file << " rate=" << clip.rate << " samples=" << clip.samples.size() << '\n';
}

int runBank(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 1, 1, "vorn_tool bank FILE");
    // The header line gets its loop count by subtraction: 5 records of which 3 are plain print
    // `loops=2`.
    const SoundBank bank = openBankFile(args[0]);
    out << "bank name=" << bank.name() << " plain=" << bank.plainCount()
        << " loops=" << bank.records().size() - static_cast<std::size_t>(bank.plainCount()) << " playlist=";
    // The comma goes before each entry but the first, so an empty playlist prints nothing after
    // the equals sign.
    for (std::size_t i = 0; i < bank.playlist().size(); ++i) out << (i ? "," : "") << bank.playlist()[i];
    out << '\n';
    for (const SoundRecordName& record : bank.records()) {
        // Plain sounds take the numbers up to `plainCount` and loops the ones above it: with 3
        // plain sounds, record 3 is plain and record 4 is a loop.
        const bool loop = record.container > static_cast<std::uint32_t>(bank.plainCount());
        out << "sound " << record.container << " id=" << record.identifier << (loop ? " loop" : " plain");
        // The start of the line is already out, so a sound that fails to decode ends that same
        // line with its reason. The listing goes on and the exit status stays 0.
        try {
            const SoundClip clip = bank.decode(record.container);
            out << " rate=" << clip.rate << " samples=" << clip.samples.size() << '\n';
        } catch (const std::runtime_error& error) {
            out << " broken=" << error.what() << '\n';
        }
    }
    return 0;
}

int runSoundWav(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 3, 3, "vorn_tool sound-wav FILE RECORD OUT.wav");
    const std::uint32_t record = parseRecordIndex(args[1]);
    // Decodes straight from the container without building a `SoundBank`, so bank-level data such
    // as the playlist plays no part.
    saveWav(decodeSound(openContainer(toolPath(args[0])).record(record)), args[2], out);
    return 0;
}

int runThemeWav(const ToolArguments& args, std::ostream& out) {
    requireArgumentCount(args, 2, 2, "vorn_tool theme-wav FILE OUT.wav");
    saveWav(openBankFile(args[0]).buildTheme(), args[1], out);
    return 0;
}

// These objects tie each command name and usage text to its function; nothing else here refers to
// the three run functions.
const ToolCommandRegistration bankRegistration({"bank", "FILE", runBank});
const ToolCommandRegistration soundWavRegistration({"sound-wav", "FILE RECORD OUT.wav", runSoundWav});
const ToolCommandRegistration themeWavRegistration({"theme-wav", "FILE OUT.wav", runThemeWav});

} // namespace
} // namespace vorn::tool
