// Board text from scripts through the checkers opponent: parsing, move listing, the search at a
// small lookahead, and the refused lookahead. The first byte chooses lookahead and side, the
// rest is the board text. Besides crashes and hangs it traps on a pruned search that disagrees
// with plain minimax and on answer text that is not a list of "RCD," triples.

#include "game/host/checkers.hpp"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace {

// Script strings hold at most 255 bytes; a little more leaves room for white-space runs.
constexpr std::size_t maxInput = 1024;

bool wellFormedAnswer(const std::string& text) {
    if (text.size() % 4 != 0) return false;
    for (std::size_t i = 0; i < text.size(); i += 4)
        if (text[i] < '0' || text[i] > '7' || text[i + 1] < '0' || text[i + 1] > '7' || text[i + 2] < '1' ||
            text[i + 2] > '8' || text[i + 3] != ',')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > maxInput) return 0;
    const std::uint8_t mode = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool refusedLookahead = (mode & 0x80) != 0;
    // Lookahead 0..2 (the low bits also reach the 16-bit truncation and negative values), or 7.
    const std::int32_t lookahead = refusedLookahead ? 7 : static_cast<std::int32_t>(mode % 3) - ((mode & 0x40) ? 65536 : 0);
    const std::int32_t side = (mode >> 2) & 1;

    const auto board = vorn::parseCheckersBoard(text);
    try {
        const std::string answer = vorn::checkersMove(text, lookahead, side);
        if (refusedLookahead && board) std::abort(); // a valid board with lookahead 7 must be refused
        if (!wellFormedAnswer(answer)) std::abort();
        if (!board && !answer.empty()) std::abort();
    } catch (const std::runtime_error&) {
        if (!refusedLookahead || !board) std::abort();
    }
    if (!board) return 0;

    const int depth = mode % 3;
    if (vorn::searchCheckersMovePruned(*board, depth, side != 0) != vorn::searchCheckersMove(*board, depth, side != 0))
        std::abort();
    return 0;
}
