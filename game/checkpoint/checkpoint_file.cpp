// Encoding and decoding whole checkpoint files: the header around the archive's body.

#include "game/checkpoint/checkpoint_file.hpp"

#include "shared/file_system_error.hpp"
#include "shared/whole_file.hpp"

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace vorn {

namespace {

constexpr std::uint8_t checkpointMagic[4] = {'V', 'O', 'R', 'S'};

void appendWord(std::vector<std::uint8_t>& bytes, std::uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(word >> shift));
}

// Makes no range check: the caller must know that four bytes exist at `offset`. checkpointBodyOf
// makes sure of the whole header first.
std::uint32_t wordAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    std::uint32_t word = 0;
    for (std::size_t index = 0; index < 4; ++index) word |= static_cast<std::uint32_t>(bytes[offset + index]) << (8 * index);
    return word;
}

} // namespace

std::vector<std::uint8_t> encodeCheckpoint(GameHost& host) {
    CheckpointArchive archive = CheckpointArchive::writer();
    archive.walk(host);
    // The largest body is 16777216 - 16 = 16777200 bytes, so the length also fits its 32-bit word
    // below.
    if (archive.bytes.size() > maxCheckpointBodyBytes) throw std::runtime_error("checkpoint is too large");
    // The header's order is fixed by the offsets that checkpointBodyOf reads: magic at 0, version
    // at 4, body length at 8, checksum at 12, body from 16.
    std::vector<std::uint8_t> file(checkpointMagic, checkpointMagic + 4);
    file.reserve(checkpointHeaderBytes + archive.bytes.size());
    appendWord(file, checkpointVersion);
    appendWord(file, static_cast<std::uint32_t>(archive.bytes.size()));
    appendWord(file, checkpointChecksum(archive.bytes.data(), archive.bytes.size()));
    file.insert(file.end(), archive.bytes.begin(), archive.bytes.end());
    return file;
}

CheckpointBody checkpointBodyOf(const std::vector<std::uint8_t>& file) {
    // Has to come first, since the reads below take the 16 header bytes for granted.
    if (file.size() < checkpointHeaderBytes || file.size() > maxCheckpointFileBytes)
        throw std::runtime_error("invalid checkpoint size");
    const std::uint32_t version = wordAt(file, 4);
    const bool magicMatches = std::equal(checkpointMagic, checkpointMagic + 4, file.begin());
    // The stated length must match exactly: a file of 100 bytes needs 84 here, so both a cut file
    // and one with bytes added are refused.
    if (!magicMatches || version < 1 || version > checkpointVersion || wordAt(file, 8) != file.size() - checkpointHeaderBytes)
        throw std::runtime_error("unsupported checkpoint format");
    CheckpointBody body{version, std::vector<std::uint8_t>(file.begin() + checkpointHeaderBytes, file.end())};
    // Checked before the body is interpreted, so accidental damage is reported as such and not as
    // some odd value met in a section.
    if (checkpointChecksum(body.bytes.data(), body.bytes.size()) != wordAt(file, 12))
        throw std::runtime_error("checkpoint checksum failed");
    return body;
}

ReadCheckpoint readCheckpointBody(CheckpointBody body, const std::filesystem::path& gameFolder) {
    ReadCheckpoint read;
    read.version = body.version;
    // All reading goes into this new host. If a later step throws, it is discarded along with
    // whatever was read so far.
    read.host = std::make_unique<GameHost>(gameFolder, [](const GameHost::Media&) {});
    // Only the byte vector is moved from; body.version is still good to read in the same call.
    CheckpointArchive archive = CheckpointArchive::reader(std::move(body.bytes), body.version);
    archive.walk(*read.host);
    // Runs after the whole walk because its checks compare sections with each other and with the
    // resources reopened on the way.
    archive.checkRead(*read.host);
    // Bytes left over mean that the body holds more than its version's sections account for.
    if (archive.position != archive.bytes.size()) throw std::runtime_error("unexpected checkpoint data");
    read.sections = std::move(archive.sections);
    return read;
}

ReadCheckpoint decodeCheckpoint(const std::vector<std::uint8_t>& file, const std::filesystem::path& gameFolder) {
    return readCheckpointBody(checkpointBodyOf(file), gameFolder);
}

std::vector<std::uint8_t> readCheckpointFile(const std::filesystem::path& path) {
    std::error_code error;
    // The size is asked for before reading, so a file beyond the limit is refused without being
    // loaded.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) throw FileSystemError("file_size", path, error);
    if (size < checkpointHeaderBytes || size > maxCheckpointFileBytes) throw std::runtime_error("invalid checkpoint size");
    std::vector<std::uint8_t> bytes = readWholeFile(path, "could not read checkpoint");
    // The file may change between the two calls: if it shrank, that is an error; if it grew, the
    // resize below cuts it back to the size that was checked.
    if (bytes.size() < size) throw std::runtime_error("could not read checkpoint");
    bytes.resize(static_cast<std::size_t>(size));
    return bytes;
}

} // namespace vorn
