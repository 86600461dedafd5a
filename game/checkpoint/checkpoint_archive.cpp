// The primitives of the checkpoint body: fixed-width little-endian words and the items made
// of them, each checked against the bytes left before it is read.

#include "game/checkpoint/checkpoint_archive.hpp"

#include <stdexcept>

namespace vorn {

CheckpointArchive CheckpointArchive::writer() {
    CheckpointArchive archive;
    archive.reading = false;
    archive.version = checkpointVersion;
    return archive;
}

CheckpointArchive CheckpointArchive::reader(std::vector<std::uint8_t> body, std::uint32_t version) {
    CheckpointArchive archive;
    archive.reading = true;
    archive.version = version;
    archive.bytes = std::move(body);
    return archive;
}

void CheckpointArchive::word(std::uint32_t& item) {
    // Lowest byte first, whatever the machine's own byte order: 0x00000103 is stored as 03 01 00
    // 00.
    if (!reading) {
        for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<std::uint8_t>(item >> shift));
        return;
    }
    // The subtraction can't wrap, because position moves forward only after a check like this one
    // and so stays within bytes.size().
    if (bytes.size() - position < 4) throw std::runtime_error("truncated checkpoint");
    item = 0;
    for (int index = 0; index < 4; ++index)
        item |= static_cast<std::uint32_t>(bytes[position + static_cast<std::size_t>(index)]) << (8 * index);
    position += 4;
}

// Works in both directions without asking which: when writing, word() leaves raw alone and the
// item gets its own value back; when reading, raw is replaced and the item takes the new value.
// The longValue overloads and flag() rely on the same pattern.
void CheckpointArchive::number(std::int32_t& item) {
    std::uint32_t raw = static_cast<std::uint32_t>(item);
    word(raw);
    item = static_cast<std::int32_t>(raw);
}

void CheckpointArchive::longValue(std::uint64_t& item) {
    // The low half travels first, so the eight bytes are little-endian as a whole.
    std::uint32_t low = static_cast<std::uint32_t>(item);
    std::uint32_t high = static_cast<std::uint32_t>(item >> 32);
    word(low);
    word(high);
    item = (static_cast<std::uint64_t>(high) << 32) | low;
}

void CheckpointArchive::longValue(std::int64_t& item) {
    std::uint64_t raw = static_cast<std::uint64_t>(item);
    longValue(raw);
    item = static_cast<std::int64_t>(raw);
}

void CheckpointArchive::flag(bool& item) {
    std::uint32_t raw = item ? 1 : 0;
    word(raw);
    // Writing produces just 0 or 1, so this can fail on reading only; a word of 2 is refused
    // instead of being taken as true.
    if (raw > 1) throw std::runtime_error("invalid checkpoint flag");
    item = raw == 1;
}

void CheckpointArchive::text(std::string& item) {
    std::uint32_t length = static_cast<std::uint32_t>(std::min<std::size_t>(item.size(), 0xFFFFFFFFu));
    // Tested on the full size and before the length word goes out, so an overlong string adds
    // nothing to the body.
    if (!reading && item.size() > maxCheckpointText) throw std::runtime_error("checkpoint string too long");
    word(length);
    // On reading, the length is known only now; it is limited before the bytes left are compared
    // with it.
    if (length > maxCheckpointText) throw std::runtime_error("checkpoint string too long");
    if (!reading) {
        bytes.insert(bytes.end(), item.begin(), item.end());
        return;
    }
    if (bytes.size() - position < length) throw std::runtime_error("truncated checkpoint text");
    item.assign(reinterpret_cast<const char*>(bytes.data() + position), length);
    position += length;
}

// Number and text both travel whatever the kind is, so the layout doesn't depend on the kind.
void CheckpointArchive::value(ScriptValue& item) {
    std::uint32_t kind = static_cast<std::uint32_t>(item.kind);
    word(kind);
    if (kind > 2) throw std::runtime_error("invalid checkpoint value type");
    item.kind = static_cast<std::int32_t>(kind);
    number(item.number);
    text(item.text);
}

std::size_t CheckpointArchive::count(std::size_t written, std::uint32_t limit, const char* tooMany) {
    // Tested before the narrowing below, which could otherwise turn a huge size into a small,
    // acceptable one.
    if (!reading && written > limit) throw std::runtime_error(tooMany);
    std::uint32_t raw = static_cast<std::uint32_t>(written);
    word(raw);
    if (raw > limit) throw std::runtime_error(tooMany);
    // When reading, this is the count from the body and `written` has no influence on it; callers
    // must loop over the result.
    return raw;
}

std::uint32_t checkpointChecksum(const std::uint8_t* data, std::size_t size) {
    std::uint32_t hash = 0x811C9DC5u;
    for (std::size_t index = 0; index < size; ++index) {
        // FNV-1a mixes the byte in before it multiplies; the product is meant to wrap at 32 bits.
        // Empty input returns the starting value.
        hash ^= data[index];
        hash *= 0x01000193u;
    }
    return hash;
}

} // namespace vorn
