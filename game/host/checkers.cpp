// The checkers rules: reading the board text, legal moves, playing a move with its jump
// continuation, the static evaluation, the move text, and the "checkmove" operation itself.

#include "game/host/checkers.hpp"

#include "game/host/checkers_rules.hpp"

#include <cstdlib>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace vorn {
namespace {

// Indexed directly by the direction code; entry 0 is unused.
constexpr std::array<int, 9> rowChange{0, -2, 2, 2, -2, -1, 1, 1, -1};
constexpr std::array<int, 9> columnChange{0, 2, 2, -2, -2, 1, 1, -1, -1};

constexpr int firstJump = 1;
constexpr int lastJump = 4;
constexpr int firstStep = 5;
constexpr int lastStep = 8;

bool onBoard(int row, int column) { return row >= 0 && row < 8 && column >= 0 && column < 8; }

bool belongsTo(std::int8_t piece, bool side) { return side ? piece < 0 : piece > 0; }

// The rule checks once row, column and direction are known to be in range.
bool legalInRange(const CheckersBoard& board, int row, int column, int direction, bool side) {
    const std::int8_t piece = board.at(row, column);
    if (!belongsTo(piece, side)) return false;
    const int dr = rowChange[static_cast<std::size_t>(direction)];
    const int dc = columnChange[static_cast<std::size_t>(direction)];
    const int targetRow = row + dr;
    const int targetColumn = column + dc;
    if (!onBoard(targetRow, targetColumn) || board.at(targetRow, targetColumn) != 0) return false;
    // Men go forward only: the positive side towards row 7, the negative side towards row 0.
    if (std::abs(piece) != 2 && (side ? dr > 0 : dr < 0)) return false;
    if (direction <= lastJump) {
        const std::int8_t jumped = board.at(row + dr / 2, column + dc / 2);
        if (jumped * piece >= 0) return false;
    }
    return true;
}

void appendPass(const CheckersBoard& board, bool side, int first, int last, checkers_rules::MoveList& list) {
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            if (!belongsTo(board.at(row, column), side)) continue;
            for (int direction = first; direction <= last; ++direction)
                if (legalInRange(board, row, column, direction, side))
                    list.moves[static_cast<std::size_t>(list.count++)] = {row, column, direction};
        }
}

} // namespace

namespace checkers_rules {

void generateMoves(const CheckersBoard& board, bool side, MoveList& list) {
    list.count = 0;
    appendPass(board, side, firstJump, lastJump, list);
    if (!list.empty()) return; // capturing is compulsory
    appendPass(board, side, firstStep, lastStep, list);
}

void playMove(CheckersBoard& board, CheckersMove move, bool side, CheckersSteps* steps) {
    for (;;) {
        if (steps) steps->push_back(move);
        const int dr = rowChange[static_cast<std::size_t>(move.direction)];
        const int dc = columnChange[static_cast<std::size_t>(move.direction)];
        const int targetRow = move.row + dr;
        const int targetColumn = move.column + dc;
        std::int8_t piece = board.at(move.row, move.column);
        board.put(move.row, move.column, 0);
        if (side && targetRow == 0) piece = -2;
        if (!side && targetRow == 7) piece = 2;
        board.put(targetRow, targetColumn, piece);
        if (move.direction >= firstStep) return;
        board.put(move.row + dr / 2, move.column + dc / 2, 0);
        // Greedy continuation: the first direction that captures again, never a choice. A man
        // crowned on this hop is already a king and may continue backwards.
        bool continues = false;
        for (int direction = firstJump; direction <= lastJump && !continues; ++direction)
            if (legalInRange(board, targetRow, targetColumn, direction, side)) {
                move = {targetRow, targetColumn, direction};
                continues = true;
            }
        if (!continues) return;
    }
}

} // namespace checkers_rules

std::optional<CheckersBoard> parseCheckersBoard(std::string_view text) {
    std::istringstream in{std::string(text)};
    in.imbue(std::locale::classic()); // white space and digits must not depend on the user's locale
    CheckersBoard board;
    for (std::int8_t& cell : board.cells) {
        int value = 0;
        if (!(in >> value) || value < -2 || value > 2) return std::nullopt;
        cell = static_cast<std::int8_t>(value);
    }
    std::string trailing;
    if (in >> trailing) return std::nullopt;
    return board;
}

bool isLegalCheckersMove(const CheckersBoard& board, int row, int column, int direction, bool side) {
    if (!onBoard(row, column) || direction < firstJump || direction > lastStep) return false;
    return legalInRange(board, row, column, direction, side);
}

std::vector<CheckersMove> listCheckersMoves(const CheckersBoard& board, bool side) {
    checkers_rules::MoveList list;
    checkers_rules::generateMoves(board, side, list);
    return {list.begin(), list.end()};
}

CheckersSteps applyCheckersMove(CheckersBoard& board, CheckersMove move, bool side) {
    if (!isLegalCheckersMove(board, move.row, move.column, move.direction, side))
        throw std::invalid_argument("illegal checkers move");
    CheckersSteps steps;
    checkers_rules::playMove(board, move, side, &steps);
    return steps;
}

int evaluateCheckersBoard(const CheckersBoard& board) {
    static constexpr std::array<int, 4> neighbourRow{-1, -1, 1, 1};
    static constexpr std::array<int, 4> neighbourColumn{-1, 1, -1, 1};
    int value = 0;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) {
            const int piece = board.at(row, column);
            if (piece == 0) continue;
            value += 100 * piece;
            for (std::size_t k = 0; k < 4; ++k) {
                const int r = row + neighbourRow[k];
                const int c = column + neighbourColumn[k];
                if (!onBoard(r, c)) continue;
                const int neighbour = board.at(r, c);
                // Contact with an enemy piece counts up for either side (it is not mirrored);
                // an open square counts against the piece's own side.
                if (neighbour * piece < 0)
                    value += std::abs(neighbour);
                else if (neighbour == 0)
                    value += piece > 0 ? -1 : 1;
            }
        }
    return value;
}

std::string formatCheckersSteps(const CheckersSteps& steps) {
    std::string text;
    text.reserve(steps.size() * 4);
    for (const CheckersMove& step : steps) {
        text += static_cast<char>('0' + step.row);
        text += static_cast<char>('0' + step.column);
        text += static_cast<char>('0' + step.direction);
        text += ',';
    }
    return text;
}

std::string checkersMove(std::string_view boardText, std::int32_t lookahead, std::int32_t side) {
    const std::optional<CheckersBoard> board = parseCheckersBoard(boardText);
    if (!board) return {};
    // Scripts hand over a 32-bit integer; only its low 16 bits, signed, count as the lookahead.
    const int lookahead16 = static_cast<std::int16_t>(lookahead);
    const int depth = lookahead16 > 0 ? lookahead16 : 0;
    if (depth > maxCheckersLookahead) throw std::runtime_error("checkers lookahead exceeds native safety bound");
    const bool negativeMoves = side != 0;
    checkers_rules::MoveList moves;
    checkers_rules::generateMoves(*board, negativeMoves, moves);
    if (moves.empty()) return {};
    const CheckersSearchResult result = searchCheckersMovePruned(*board, depth, negativeMoves);
    // A side whose every line lies beyond its starting bound chose nothing: it plays the first move.
    const CheckersMove chosen = result.holdsMove ? result.move : *moves.begin();
    CheckersBoard played = *board;
    CheckersSteps steps;
    checkers_rules::playMove(played, chosen, negativeMoves, &steps);
    return formatCheckersSteps(steps);
}

} // namespace vorn
