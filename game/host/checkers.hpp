#pragma once
// The checkers (draughts) opponent that scripts consult through the "checkmove" native call.
//
// Scripts keep the board themselves and hand it over as text: 64 whitespace-separated
// integers, row by row (index = row * 8 + column). 0 is an empty square, +1 / +2 a man / king
// of the positive side, -1 / -2 a man / king of the negative side. The answer is the move the
// opponent makes, as text: one "RCD," triple per hop (row digit, column digit, direction code).
//
//   checkersMove("0 0 ... 1 ... 0", 1, 0) == "217,"
//
// Side: false moves the positive pieces (men advance towards row 7 and are crowned there);
// true moves the negative pieces (men advance towards row 0). Kings move in all four diagonal
// directions. Capturing is compulsory; a multiple jump continues greedily in the first
// direction (1, 2, 3, 4) that allows another capture.
//
// Direction codes: 1..4 are jumps by two squares, 5..8 steps by one square.
//   code       1   2   3   4   5   6   7   8
//   rows      -2  +2  +2  -2  -1  +1  +1  -1
//   columns   +2  +2  -2  -2  +1  +1  -1  -1
//
// Everything here is a pure function: no state survives from one call to the next.
// Limits: the lookahead is at most `maxCheckersLookahead`, because the search is exhaustive to
// that depth; a larger one is refused with "checkers lookahead exceeds native safety bound".

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

inline constexpr int maxCheckersLookahead = 6;

struct CheckersBoard {
    std::array<std::int8_t, 64> cells{};

    std::int8_t at(int row, int column) const { return cells[static_cast<std::size_t>(row * 8 + column)]; }
    void put(int row, int column, std::int8_t piece) { cells[static_cast<std::size_t>(row * 8 + column)] = piece; }
    bool operator==(const CheckersBoard&) const = default;
};

struct CheckersMove {
    int row = 0;       // 0..7, the square of the piece that moves
    int column = 0;    // 0..7
    int direction = 0; // 1..8, see the table above
    bool operator==(const CheckersMove&) const = default;
};

// The steps one turn performs: one for a step or a single jump, one per hop of a multiple jump.
using CheckersSteps = std::vector<CheckersMove>;

struct CheckersSearchResult {
    CheckersMove move;
    bool holdsMove = false;
    int value = 0; // high values favour the positive side
    bool operator==(const CheckersSearchResult&) const = default;
};

// The whole "checkmove" operation. The lookahead is taken as a signed 16-bit value (negative
// counts as 0); side non-zero means the negative pieces move. Returns "" for a malformed board
// or when the side cannot move; throws std::runtime_error when the lookahead exceeds the bound.
std::string checkersMove(std::string_view boardText, std::int32_t lookahead, std::int32_t side);

// 64 integers from -2 to 2 read by stream extraction, and nothing but white space after them.
std::optional<CheckersBoard> parseCheckersBoard(std::string_view text);

// Every legal move in generation order: jumps only if there is any (rows, then columns, then
// directions ascending), otherwise steps in the same order.
std::vector<CheckersMove> listCheckersMoves(const CheckersBoard& board, bool side);

// Safe for any arguments: squares or directions out of range are simply not legal.
bool isLegalCheckersMove(const CheckersBoard& board, int row, int column, int direction, bool side);

// Plays a legal move with its greedy jump continuation and crowning; returns the steps taken.
// An illegal move is refused with std::invalid_argument("illegal checkers move") and leaves the
// board untouched.
CheckersSteps applyCheckersMove(CheckersBoard& board, CheckersMove move, bool side);

// Material (100 per man, 200 per king, signed) plus the mobility and contact terms.
int evaluateCheckersBoard(const CheckersBoard& board);

// Plain minimax to `depth` plies, without pruning: the definition of the opponent's choice.
// Each side starts from its worst bound (-999 for false, +999 for true) and takes a move only
// if it is strictly better, so among equal values the first listed move wins and a side whose
// every line is beyond the bound chooses no move at all.
CheckersSearchResult searchCheckersMove(const CheckersBoard& board, int depth, bool side);

// The same result (move, flag and value) as searchCheckersMove for every input, found with
// alpha-beta cut-offs; this is what checkersMove uses.
CheckersSearchResult searchCheckersMovePruned(const CheckersBoard& board, int depth, bool side);

// "RCD," for every step, the comma after the last one included.
std::string formatCheckersSteps(const CheckersSteps& steps);

} // namespace vorn
