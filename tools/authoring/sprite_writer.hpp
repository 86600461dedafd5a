#pragma once
// Writes sprite records: either exactly the runs given (for tests that need particular run
// kinds) or from an image with a mask, choosing runs automatically.

#include <cstdint>
#include <vector>

namespace vorn::authoring {

enum class SpriteRunKind : std::uint8_t { copy = 0, skip = 1, repeat = 2, literal = 3 };

struct SpriteRun {
    SpriteRunKind kind = SpriteRunKind::literal;
    unsigned count = 1;                // 1 to 63 (written as count << 2; higher bits are lost)
    std::vector<std::uint8_t> values; // repeat: one value; literal: count values
};

struct SpriteRecordLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::vector<std::vector<SpriteRun>> rows;
};

std::vector<std::uint8_t> writeSpriteRecord(const SpriteRecordLayout& layout);

struct SpriteImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t originX = 0;
    std::int32_t originY = 0;
    std::vector<std::uint8_t> pixels; // width × height
    std::vector<std::uint8_t> mask;   // width × height, non-zero = opaque
};

// The runs that encode the image: copies of the row above, skips for transparent pixels,
// repeats for runs of one value, literals for the rest. Transparent pixels decode as 0.
std::vector<std::vector<SpriteRun>> chooseSpriteRuns(const SpriteImage& image);
std::vector<std::uint8_t> encodeSprite(const SpriteImage& image);

} // namespace vorn::authoring
