// The opponent's move search: plain minimax (the definition) and an alpha-beta search that
// returns the same result for every board.
//
// Why the pruned search is exact. The value of a node is a clamped minimax value: for the
// positive side max(-999, values of the moves), for the negative side min(+999, ...), or the
// static value at depth 0 or when the side cannot move. The clamp is a first child of fixed
// value, so ordinary fail-soft alpha-beta gives the exact value of every node whose value lies
// inside its window, and a bound on the far side of the window otherwise. At the root the
// window of each move is (best so far, +inf) (mirrored for the negative side): a move whose
// value beats the best so far is inside its window and comes back exact, a move that does not
// comes back no better than the best so far and is passed over. So the root takes the same
// moves in the same order as plain minimax, and ends with the same move, flag and value.

#include "game/host/checkers.hpp"

#include "game/host/checkers_rules.hpp"

#include <algorithm>

namespace vorn {
namespace {

using checkers_rules::MoveList;
using checkers_rules::generateMoves;
using checkers_rules::playMove;

// Each side starts from its worst bound and takes only a strictly better move.
constexpr int startBound = 999;
// Beyond any static value: 64 kings with all their contact terms stay far below it.
constexpr int unbounded = 1 << 28;

int startValue(bool side) { return side ? startBound : -startBound; }

bool improves(bool side, int candidate, int best) { return side ? candidate < best : candidate > best; }

CheckersBoard afterMove(const CheckersBoard& board, CheckersMove move, bool side) {
    CheckersBoard next = board;
    playMove(next, move, side, nullptr);
    return next;
}

// The value of a position below the root. At depth 0 the static value is the answer whether or
// not the side could move, so the moves need not be listed there.
int minimaxValue(const CheckersBoard& board, int depth, bool side) {
    if (depth <= 0) return evaluateCheckersBoard(board);
    MoveList moves;
    generateMoves(board, side, moves);
    if (moves.empty()) return evaluateCheckersBoard(board);
    int best = startValue(side);
    for (const CheckersMove& move : moves) {
        const int value = minimaxValue(afterMove(board, move, side), depth - 1, !side);
        if (improves(side, value, best)) best = value;
    }
    return best;
}

// Fail-soft alpha-beta on the same clamped values: exact inside (alpha, beta), otherwise a
// bound on the side of the window the true value lies.
int prunedValue(const CheckersBoard& board, int depth, bool side, int alpha, int beta) {
    if (depth <= 0) return evaluateCheckersBoard(board);
    MoveList moves;
    generateMoves(board, side, moves);
    if (moves.empty()) return evaluateCheckersBoard(board);
    int best = startValue(side);
    if (!side) {
        if (best >= beta) return best;
        for (const CheckersMove& move : moves) {
            const int value = prunedValue(afterMove(board, move, side), depth - 1, true, std::max(alpha, best), beta);
            if (value > best) {
                best = value;
                if (best >= beta) return best;
            }
        }
    } else {
        if (best <= alpha) return best;
        for (const CheckersMove& move : moves) {
            const int value = prunedValue(afterMove(board, move, side), depth - 1, false, alpha, std::min(beta, best));
            if (value < best) {
                best = value;
                if (best <= alpha) return best;
            }
        }
    }
    return best;
}

// The root is the same for both searches: it keeps the first move that strictly beats the best
// so far. `childValue(board, depth, side, best)` values one move's position given that best.
template <typename ChildValue>
CheckersSearchResult searchRoot(const CheckersBoard& board, int depth, bool side, ChildValue childValue) {
    MoveList moves;
    generateMoves(board, side, moves);
    if (moves.empty()) return {{}, false, evaluateCheckersBoard(board)};
    if (depth <= 0) return {*moves.begin(), true, evaluateCheckersBoard(board)};
    CheckersSearchResult result{{}, false, startValue(side)};
    for (const CheckersMove& move : moves) {
        const int value = childValue(afterMove(board, move, side), depth - 1, !side, result.value);
        if (improves(side, value, result.value)) result = {move, true, value};
    }
    return result;
}

} // namespace

CheckersSearchResult searchCheckersMove(const CheckersBoard& board, int depth, bool side) {
    return searchRoot(board, depth, side, [](const CheckersBoard& next, int nextDepth, bool nextSide, int) {
        return minimaxValue(next, nextDepth, nextSide);
    });
}

CheckersSearchResult searchCheckersMovePruned(const CheckersBoard& board, int depth, bool side) {
    return searchRoot(board, depth, side, [side](const CheckersBoard& next, int nextDepth, bool nextSide, int best) {
        // Only a value beyond the best so far can change the root's choice.
        return side ? prunedValue(next, nextDepth, nextSide, -unbounded, best)
                    : prunedValue(next, nextDepth, nextSide, best, unbounded);
    });
}

} // namespace vorn
