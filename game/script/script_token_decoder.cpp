#include "game/script/script_token_decoder.hpp"

#include <stdexcept>

namespace vorn {

namespace {
constexpr std::size_t tokenRecordSize = 8;
constexpr std::size_t tokenTextCapacity = 255;
} // namespace

std::vector<ScriptToken> decodeScriptTokens(ResourceBytes bytes) {
    std::vector<ScriptToken> tokens;
    // Every token needs its own 8 bytes, so the record size bounds the reservation.
    tokens.reserve(bytes.size / tokenRecordSize);
    for (std::size_t offset = 0;; offset += tokenRecordSize) {
        if (bytes.size - offset < tokenRecordSize) throwOutsideResource();
        ScriptToken token;
        token.kind = readU16(bytes, offset);
        if (token.kind == token::End) break;
        token.value = static_cast<std::int32_t>(readU32(bytes, offset + 2));
        if (readU16(bytes, offset + 6) != 0) throw std::runtime_error("nonzero script padding");
        if (token::hasText(token.kind)) {
            // The stored value is signed; a negative distance reads as a huge unsigned one
            // and fails the same check as any other distance past the record.
            const std::uint32_t distance = static_cast<std::uint32_t>(token.value);
            if (distance > bytes.size - offset) throw std::runtime_error("script string offset");
            token.text = readPascalString(bytes, offset + distance, tokenTextCapacity);
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

} // namespace vorn
