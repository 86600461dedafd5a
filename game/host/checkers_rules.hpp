#pragma once
// Allocation-free forms of the checkers rules, shared by the public functions of checkers.cpp
// and by the searches, which visit millions of positions and must not touch the heap per node.

#include "game/host/checkers.hpp"

#include <array>

namespace vorn::checkers_rules {

// 64 squares with at most 4 moves of one kind each: the list never holds more than 256.
struct MoveList {
    std::array<CheckersMove, 256> moves;
    int count = 0;

    const CheckersMove* begin() const { return moves.data(); }
    const CheckersMove* end() const { return moves.data() + count; }
    bool empty() const { return count == 0; }
};

// Fills `list` with the legal moves in generation order (as listCheckersMoves).
void generateMoves(const CheckersBoard& board, bool side, MoveList& list);

// Plays a move already known to be legal, with its jump continuation; appends each hop to
// `steps` when it is given.
void playMove(CheckersBoard& board, CheckersMove move, bool side, CheckersSteps* steps);

} // namespace vorn::checkers_rules
