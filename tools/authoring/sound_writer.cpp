/*
 * Turns 16-bit samples into sound records: a header of at least 48 bytes, then the codec's data.
 * One encoder rounds to 128 levels and packs them as runs, the other spends one byte on each
 * sample. Both keep track of the value the decoder will hold at that point, and code the next
 * sample from it. `writeSound` picks the encoder and fills in the matching header.
 */
#include "tools/authoring/sound_writer.hpp"

#include "tools/authoring/byte_writer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace vorn::authoring {

namespace {

// Levels 0..127 decode to (level - 64) * 256.
int levelOf(std::int16_t sample) {
    // For example 1000 / 256 rounds to 4 and gives level 68, which decodes to 1024. Levels reach
    // only from -16384 to 16128, so louder samples are clamped: 32767 gives 192 and becomes 127.
    const int level = 64 + static_cast<int>(std::lround(sample / 256.0));
    return std::clamp(level, 0, 127);
}

std::int16_t sampleOfLevel(int level) { return static_cast<std::int16_t>((level - 64) * 256); }

bool fitsNibble(int delta) { return delta >= -8 && delta <= 7; }

std::uint8_t nibble(int value) { return static_cast<std::uint8_t>(value & 0x0F); }

// Stops at 64 because a repeat byte keeps the length minus one in its low six bits.
std::size_t repeatLength(const std::vector<int>& levels, std::size_t at, int level) {
    std::size_t n = 0;
    while (at + n < levels.size() && levels[at + n] == level && n < 64) ++n;
    return n;
}

} // namespace

std::vector<std::uint8_t> writeSoundRecord(const SoundHeader& header, const std::vector<std::uint8_t>& data) {
    // An offset below 48 still gets the full 48-byte header; the field stores the offset as given.
    std::vector<std::uint8_t> record(std::max<std::size_t>(48, header.dataOffset), 0);
    patchU32(record, 0, header.version);
    record[26] = static_cast<std::uint8_t>(header.codec & 0xFF);
    record[27] = static_cast<std::uint8_t>(header.codec >> 8);
    patchU32(record, 28, header.rate);
    patchU32(record, 36, header.length);
    patchU32(record, 44, header.dataOffset);
    record.insert(record.end(), data.begin(), data.end());
    return record;
}

std::vector<std::int16_t> quantizeToLevels(const std::vector<std::int16_t>& samples) {
    std::vector<std::int16_t> out;
    out.reserve(samples.size());
    for (std::int16_t sample : samples) out.push_back(sampleOfLevel(levelOf(sample)));
    return out;
}

std::vector<std::uint8_t> encodeRunDelta8(const std::vector<std::int16_t>& samples) {
    if (samples.empty()) throw std::invalid_argument("a sound needs at least one sample");
    std::vector<int> levels;
    levels.reserve(samples.size());
    for (std::int16_t sample : samples) levels.push_back(levelOf(sample));

    std::vector<std::uint8_t> out;
    int level = levels[0];
    // A plain level is a byte below 0x80. The first one gives later repeats and deltas their
    // starting point.
    putU8(out, static_cast<unsigned>(level));
    std::size_t at = 1;
    while (at < levels.size()) {
        // A repeat of the current level pays off from two samples on.
        if (std::size_t repeat = repeatLength(levels, at, level); repeat >= 2) {
            putU8(out, 0xC0 | static_cast<unsigned>(repeat - 1));
            at += repeat;
            continue;
        }
        // Delta bytes, two samples each, while the pairs fit the nibbles.
        std::vector<std::uint8_t> deltas;
        int running = level;
        // Levels 64, 66, 65, 65 become 40 80 2F 41 in hex: the first level, a run of one delta
        // byte (+2, -1), then a plain level, since a single sample left over cannot fill a pair.
        while (at + 1 < levels.size() && deltas.size() < 64) {
            const int high = levels[at] - running;
            const int low = levels[at + 1] - levels[at];
            if (!fitsNibble(high) || !fitsNibble(low)) break;
            if (repeatLength(levels, at, running) >= 4) break; // a repeat run serves better
            deltas.push_back(static_cast<std::uint8_t>(nibble(high) << 4 | nibble(low)));
            running = levels[at + 1];
            at += 2;
        }
        if (!deltas.empty()) {
            putU8(out, 0x80 | static_cast<unsigned>(deltas.size() - 1));
            out.insert(out.end(), deltas.begin(), deltas.end());
            level = running;
            continue;
        }
        level = levels[at++];
        putU8(out, static_cast<unsigned>(level));
    }
    return out;
}

std::vector<std::uint8_t> encodeDelta16(const std::vector<std::int16_t>& samples, std::vector<std::int16_t>* decoded) {
    std::vector<std::uint8_t> out;
    out.reserve(samples.size());
    if (decoded) decoded->clear();
    std::uint16_t value = 0;
    for (std::int16_t target : samples) {
        const int current = static_cast<std::int16_t>(value);
        // From 0 towards 1000, the step 31 gives 992 and the level 2 gives 1024, so the step is
        // written. Towards 20000 the step is clamped to 63 and gives 2016, so the level 39 (19968)
        // wins, as byte 0xA7.
        const int step = std::clamp(static_cast<int>(std::lround((target - current) / 32.0)), -64, 63);
        const int absolute = std::clamp(static_cast<int>(std::lround(target / 512.0)), -64, 63);
        // The sum wraps at 16 bits: from 32736 towards 32767 one step gives -32768, and the
        // comparison below then prefers the level.
        const int byStep = static_cast<std::int16_t>(static_cast<std::uint16_t>(current + step * 32));
        const int byLevel = absolute * 512;
        if (std::abs(byLevel - target) < std::abs(byStep - target)) {
            putU8(out, 0x80 | static_cast<unsigned>(absolute & 0x7F));
            value = static_cast<std::uint16_t>(byLevel);
        } else {
            putU8(out, static_cast<unsigned>(step & 0x7F));
            value = static_cast<std::uint16_t>(byStep);
        }
        if (decoded) decoded->push_back(static_cast<std::int16_t>(value));
    }
    return out;
}

std::vector<std::uint8_t> writeSound(const std::vector<std::int16_t>& samples, std::uint32_t rate, int codec) {
    SoundHeader header;
    header.rate = rate;
    header.codec = static_cast<std::uint16_t>(codec);
    if (codec == 1) {
        // The length is the number of samples here, not the packed size; codec 2 stores twice that
        // number.
        header.length = static_cast<std::uint32_t>(samples.size());
        return writeSoundRecord(header, encodeRunDelta8(samples));
    }
    if (codec != 2) throw std::invalid_argument("sound codec must be 1 or 2");
    header.length = static_cast<std::uint32_t>(2 * samples.size());
    return writeSoundRecord(header, encodeDelta16(samples));
}

} // namespace vorn::authoring
