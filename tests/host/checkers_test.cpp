/*
 * Tests the checkers opponent from the board text a script hands over to the move text it gets
 * back. parseCheckersBoard reads 64 cells, listCheckersMoves offers the legal moves, a search
 * picks one, applyCheckersMove plays the whole turn and formatCheckersSteps writes it out;
 * checkersMove joins these steps. Positive cells belong to side false, which moves towards row 7
 * and maximises; negative cells belong to side true, which moves towards row 0 and minimises. The
 * plain search is the reference that the pruned one must match exactly.
 */
#include "game/host/checkers.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

// The sign of value gives the side and its size the rank: 1 is a man, 2 a king.
struct Piece {
    int row;
    int column;
    int value;
};

CheckersBoard boardWith(std::initializer_list<Piece> pieces) {
    CheckersBoard board;
    for (const Piece& piece : pieces) board.put(piece.row, piece.column, static_cast<std::int8_t>(piece.value));
    return board;
}

// The board as a script hands it over: 64 numbers, row by row.
std::string textOf(const CheckersBoard& board) {
    // A space follows the last cell too, so text appended to the result starts a new value.
    std::string text;
    for (std::int8_t cell : board.cells) text += std::to_string(cell) + ' ';
    return text;
}

// The trailing space matters to the parser cases: zeros(63) + "x" makes x the 64th value instead
// of gluing it to the 63rd.
std::string zeros(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "0 ";
    return text;
}

// A positive man on row 2, column 1, alone: index 17 of the board text.
const std::string loneManText = textOf(boardWith({{2, 1, 1}}));

TEST(CheckersParse, AcceptsExactlySixtyFourValuesFromMinusTwoToTwo) {
    const std::string sixtyThree = zeros(63);
    // Most of the refused texts hold 63 good values and spoil the 64th or what follows it. "0.5"
    // and "0x1" begin with a valid 0, so they are refused only because the rest of the text is
    // checked as well. The embedded NUL counts neither as white space nor as the end of the text.
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {zeros(64), true},
        {"\t\n" + zeros(64) + " \r\n\t ", true},   // white space at either end
        {zeros(62) + "-2\t+2", true},                // stream extraction takes a sign
        {zeros(63) + "0002", true},                   // and leading zeros (still decimal)
        {zeros(63) + "-0", true},
        {zeros(63) + "1-1", false},                   // the second number is a 65th value
        {sixtyThree, false},
        {zeros(65), false},
        {sixtyThree + "3", false},
        {sixtyThree + "-3", false},
        {sixtyThree + "x", false},
        {sixtyThree + "1x", false},                   // trailing text after the 64th value
        {zeros(64) + "end", false},
        {sixtyThree + "0.5", false},
        {sixtyThree + "0x1", false},
        {sixtyThree + "4294967296", false},          // does not fit, not wrapped to 0
        {std::string(zeros(10)) + '\0' + zeros(54), false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(parseCheckersBoard(c.text).has_value(), c.accepted) << '"' << c.text << '"';
}

TEST(CheckersParse, ValuesFillRowsInOrder) {
    std::string text;
    // The values cycle through -2 to 2 with period 5, which does not divide the row length of 8. A
    // board filled column by column would therefore show: cell (1, 0) would get index 1, value -1,
    // instead of index 8, value 1.
    for (int i = 0; i < 64; ++i) text += std::to_string(i % 5 - 2) + ' ';
    const auto board = parseCheckersBoard(text);
    ASSERT_TRUE(board);
    EXPECT_EQ(board->at(0, 0), -2);
    EXPECT_EQ(board->at(0, 4), 2);
    EXPECT_EQ(board->at(1, 0), 1);  // index 8
    EXPECT_EQ(board->at(7, 7), 1);  // index 63
}

TEST(CheckersMoveText, AnswersLikeTheScriptCall) {
    // A step is written as row, column and direction, so "216," moves the piece on row 2, column 1
    // in direction 6. Directions 5 to 8 step one square and 1 to 4 jump two along the same
    // diagonals: 1 and 5 go up and right, 2 and 6 down and right, 3 and 7 down and left, 4 and 8
    // up and left, with row 0 at the top. One ply from the lone man, direction 6 leaves four open
    // neighbours (96) and 7 only two (98), so 7 wins.
    const struct {
        const char* name;
        std::string board;
        std::int32_t lookahead;
        std::int32_t side;
        std::string expected;
    } cases[] = {
        {"first step in generation order", loneManText, 0, 0, "216,"},
        {"one ply: the edge square keeps two open neighbours", loneManText, 1, 0, "217,"},
        {"negative lookahead counts as 0", loneManText, -3, 0, "216,"},
        {"only the low 16 bits count (65537 is 1)", loneManText, 65537, 0, "217,"},
        {"low 16 bits negative (32769) count as 0", loneManText, 32769, 0, "216,"},
        {"low 16 bits of -65535 are 1", loneManText, -65535, 0, "217,"},
        {"any non-zero side moves the negative pieces", loneManText, 1, -5, ""},
        {"side without pieces has no move", loneManText, 1, 1, ""},
        {"63 values", zeros(63), 0, 0, ""},
        {"malformed board wins over a refused lookahead", zeros(63), 7, 0, ""},
        {"negative man steps towards row 0", textOf(boardWith({{5, 2, -1}})), 0, 1, "525,"},
        {"equal values: the first listed move (positive)", textOf(boardWith({{3, 4, 1}})), 1, 0, "346,"},
        {"equal values: the first listed move (negative)", textOf(boardWith({{5, 2, -1}})), 1, 1, "525,"},
        {"negative side minimises", textOf(boardWith({{5, 1, -1}})), 1, 1, "518,"},
        {"capture is compulsory", textOf(boardWith({{2, 1, 1}, {3, 2, -1}, {5, 6, 1}})), 4, 0, "212,"},
        {"a jump onto the crowning row continues backwards",
         textOf(boardWith({{0, 7, -2}, {4, 5, -1}, {5, 2, 1}, {6, 3, -1}, {6, 5, -1}})), 0, 0, "522,741,564,"},
        {"no move beats -999: the first listed move",
         textOf(boardWith({{2, 1, 1}, {7, 0, -2}, {7, 2, -2}, {7, 4, -2}, {7, 6, -2}, {6, 5, -2}, {6, 7, -2}})), 1, 0,
         "216,"},
        {"no move beats +999: the first listed move",
         textOf(boardWith({{5, 1, -1}, {0, 1, 2}, {0, 3, 2}, {0, 5, 2}, {0, 7, 2}, {1, 4, 2}, {1, 6, 2}})), 1, 1,
         "515,"},
    };
    for (const auto& c : cases) EXPECT_EQ(checkersMove(c.board, c.lookahead, c.side), c.expected) << c.name;
}

TEST(CheckersMoveText, LookaheadAboveSixIsRefused) {
    // With nothing to move the answer would be empty, yet lookahead 7 must still throw: the bound
    // is checked before moves are looked for. A malformed board, by contrast, is answered with
    // empty text even at lookahead 7.
    const CheckersBoard noMove = boardWith({{5, 2, -1}}); // the positive side has nothing to move
    // 65536 + 7 has 7 in its low 16 bits, so the bound applies to the reduced number and not to
    // the raw argument.
    const std::vector<std::pair<std::string, std::int32_t>> refused{
        {loneManText, 7}, {loneManText, 65536 + 7}, {loneManText, 32767}, {textOf(noMove), 7}};
    for (const auto& [board, lookahead] : refused) {
        // Caught by hand because the text matters as well as the type; an exception of another
        // type leaves the test and fails it.
        try {
            checkersMove(board, lookahead, 0);
            ADD_FAILURE() << "lookahead " << lookahead << " was accepted";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "checkers lookahead exceeds native safety bound");
        }
    }
    // Six is the largest lookahead accepted. The other side has no reply here, so the choice still
    // rests on 98 against 96.
    EXPECT_EQ(checkersMove(loneManText, 6, 0), "217,");
}

TEST(CheckersRules, LegalMoves) {
    // One board serves all the cases. Legality is judged for a single move and ignores the duty to
    // capture: the man on row 3, column 2 may step in direction 7 although its jump in direction 2
    // is open too. That duty is enforced by listCheckersMoves.
    const CheckersBoard board = boardWith({{3, 2, 1}, {4, 3, -1}, {5, 6, 2}, {6, 5, 1}, {2, 5, -2}});
    const struct {
        int row, column, direction;
        bool side;
        bool legal;
        const char* why;
    } cases[] = {
        {3, 2, 7, false, true, "man steps forward"},
        {3, 2, 6, false, false, "target occupied"},
        {3, 2, 5, false, false, "positive man may not step towards row 0"},
        {3, 2, 2, false, true, "jump over an enemy man"},
        {3, 2, 3, false, false, "jump over an empty square"},
        {3, 2, 7, true, false, "not a piece of the moving side"},
        {4, 3, 4, true, true, "negative man jumps towards row 0"},
        {4, 3, 5, true, true, "negative man steps towards row 0"},
        {4, 3, 6, true, false, "negative man may not step towards row 7"},
        {5, 6, 8, false, true, "king steps backwards"},
        {5, 6, 3, false, false, "jump over a piece of its own side"},
        {5, 6, 1, false, false, "target off the board"},
        {2, 5, 7, true, true, "negative king steps towards row 7"},
        {0, 0, 6, false, false, "empty square"},
        {-1, 2, 6, false, false, "row out of range"},
        {8, 2, 8, false, false, "row out of range"},
        {3, 8, 7, false, false, "column out of range"},
        {3, 2, 0, false, false, "direction out of range"},
        {3, 2, 9, false, false, "direction out of range"},
        {3, 2, -2147483647, false, false, "direction out of range"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLegalCheckersMove(board, c.row, c.column, c.direction, c.side), c.legal) << c.why;
}

TEST(CheckersRules, JumpsComeFirstInBoardOrderAndSuppressSteps) {
    // Two positive pieces can capture; the king can also step.
    const CheckersBoard board = boardWith({{1, 2, 1}, {2, 3, -1}, {2, 1, -1}, {4, 4, 2}, {5, 5, -1}});
    // Order is by row, then column, then direction. The search keeps the first of equally good
    // moves, so a change in this order would change the moves the game plays.
    const std::vector<CheckersMove> expected{{1, 2, 2}, {1, 2, 3}, {4, 4, 2}};
    EXPECT_EQ(listCheckersMoves(board, false), expected);

    // With no capture on the board the steps are listed: two forward ones for the man and all four
    // diagonals for the king.
    const CheckersBoard quiet = boardWith({{4, 4, 2}, {0, 1, 1}});
    const std::vector<CheckersMove> steps{{0, 1, 6}, {0, 1, 7}, {4, 4, 5}, {4, 4, 6}, {4, 4, 7}, {4, 4, 8}};
    EXPECT_EQ(listCheckersMoves(quiet, false), steps);
    EXPECT_TRUE(listCheckersMoves(quiet, true).empty());
}

TEST(CheckersRules, ApplyPlaysTheWholeTurn) {
    // The steps text has one entry for each hop, naming the square it leaves. In the
    // lowest-direction case the man lands on row 4, column 5 and could go on over (5, 6) with
    // direction 2 or over (5, 4) with direction 3; it takes 2 and the man on (5, 4) survives. In
    // the crowned case the new king must exist before the next jump is sought, since a man could
    // not turn back from row 7.
    const struct {
        const char* name;
        CheckersBoard before;
        CheckersMove move;
        bool side;
        std::string steps;
        CheckersBoard after;
    } cases[] = {
        {"step", boardWith({{2, 1, 1}}), {2, 1, 6}, false, "216,", boardWith({{3, 2, 1}})},
        {"step onto row 7 crowns", boardWith({{6, 1, 1}}), {6, 1, 6}, false, "616,", boardWith({{7, 2, 2}})},
        {"step onto row 0 crowns", boardWith({{1, 2, -1}}), {1, 2, 8}, true, "128,", boardWith({{0, 1, -2}})},
        {"row 0 crowns nobody of the positive side", boardWith({{1, 2, 2}}), {1, 2, 8}, false, "128,",
         boardWith({{0, 1, 2}})},
        {"jump removes the jumped piece", boardWith({{2, 1, 1}, {3, 2, -2}}), {2, 1, 2}, false, "212,",
         boardWith({{4, 3, 1}})},
        {"continuation takes the lowest direction",
         boardWith({{2, 3, 1}, {3, 4, -1}, {5, 4, -1}, {5, 6, -1}, {7, 0, -1}}), {2, 3, 2}, false, "232,452,",
         boardWith({{5, 4, -1}, {6, 7, 1}, {7, 0, -1}})},
        {"crowned mid-jump, continues backwards",
         boardWith({{0, 7, -2}, {4, 5, -1}, {5, 2, 1}, {6, 3, -1}, {6, 5, -1}}), {5, 2, 2}, false, "522,741,564,",
         boardWith({{0, 7, -2}, {3, 4, 2}})},
        {"negative king continues in both directions",
         boardWith({{1, 2, 1}, {1, 4, 1}, {3, 2, 1}, {3, 4, 1}, {4, 5, -2}}), {4, 5, 4}, true, "454,231,",
         boardWith({{1, 2, 1}, {3, 2, 1}, {0, 5, -2}})},
    };
    for (const auto& c : cases) {
        // applyCheckersMove edits the board it is given, so it works on a copy and the result is
        // compared with the expected position.
        CheckersBoard board = c.before;
        EXPECT_EQ(formatCheckersSteps(applyCheckersMove(board, c.move, c.side)), c.steps) << c.name;
        EXPECT_EQ(textOf(board), textOf(c.after)) << c.name;
    }
}

TEST(CheckersRules, ApplyRefusesAnIllegalMove) {
    // The second man blocks direction 6 of the first, and direction 5 would take a positive man
    // backwards. The remaining moves name a square off the board, a direction beyond 8 and an
    // empty square.
    const CheckersBoard start = boardWith({{2, 1, 1}, {3, 2, 1}});
    for (const CheckersMove move : {CheckersMove{2, 1, 6}, CheckersMove{2, 1, 5}, CheckersMove{9, 9, 6},
                                    CheckersMove{2, 1, 12}, CheckersMove{0, 0, 6}}) {
        CheckersBoard board = start;
        EXPECT_THROW(applyCheckersMove(board, move, false), std::invalid_argument);
        // A refused move must leave the board as it was, so the check has to come before the first
        // cell is changed.
        EXPECT_EQ(board, start);
    }
}

TEST(CheckersEvaluate, MaterialOpenSquaresAndContact) {
    // A man is worth 100 and a king 200, signed by side, and each open neighbouring square takes 1
    // off the size. Two adjacent positive men have three open squares each: 2 × (100 - 3) = 194.
    // King against man gives (-100 + 3 + 2) + (200 - 3 + 1) = 103, which is not the negative of
    // -97.
    const struct {
        const char* name;
        CheckersBoard board;
        int value;
    } cases[] = {
        {"empty board", CheckersBoard{}, 0},
        {"man with four open squares", boardWith({{2, 1, 1}}), 96},
        {"man on the edge", boardWith({{3, 0, 1}}), 98},
        {"corner", boardWith({{0, 0, 1}}), 99},
        {"negative man: open squares count for it", boardWith({{7, 7, -1}}), -99},
        {"own neighbour adds nothing", boardWith({{2, 1, 1}, {3, 2, 1}}), 194},
        // Contact adds the neighbour's size for either side: (100 - 3 + 2) + (-200 + 3 + 1).
        {"contact is not mirrored (man against king)", boardWith({{2, 1, 1}, {3, 2, -2}}), -97},
        {"contact is not mirrored (king against man)", boardWith({{2, 1, -1}, {3, 2, 2}}), 103},
    };
    for (const auto& c : cases) EXPECT_EQ(evaluateCheckersBoard(c.board), c.value) << c.name;
}

TEST(CheckersFormat, CommaAfterEveryStep) {
    // No steps give empty text, the same answer checkersMove gives when there is no move.
    EXPECT_EQ(formatCheckersSteps({}), "");
    EXPECT_EQ(formatCheckersSteps({{2, 1, 6}}), "216,");
    EXPECT_EQ(formatCheckersSteps({{0, 7, 1}, {7, 0, 8}}), "071,708,");
}

TEST(CheckersSearch, ResultsAtTheBoundaries) {
    const CheckersBoard loneMan = boardWith({{2, 1, 1}});
    // Six kings weigh about -1200 against a single man, so either of his steps leaves a value near
    // -1100, below the starting bound of -999.
    const CheckersBoard outnumbered =
        boardWith({{2, 1, 1}, {7, 0, -2}, {7, 2, -2}, {7, 4, -2}, {7, 6, -2}, {6, 5, -2}, {6, 7, -2}});
    // An expected result is the move, whether one is held, and the value. holdsMove is false in
    // two situations: the side has no move, where the value is the static one, or no move beats
    // the bound, where it is -999 for the positive side. At depth 0 the first listed move is
    // returned without comparing, hence 6 here and 7 at one ply.
    const struct {
        const char* name;
        CheckersBoard board;
        int depth;
        bool side;
        CheckersSearchResult expected;
    } cases[] = {
        {"no move: static value", loneMan, 3, true, {{}, false, 96}},
        {"depth 0: first move, static value", loneMan, 0, false, {{2, 1, 6}, true, 96}},
        {"negative depth acts as 0", loneMan, -4, false, {{2, 1, 6}, true, 96}},
        {"one ply", loneMan, 1, false, {{2, 1, 7}, true, 98}},
        {"nothing beats -999", outnumbered, 1, false, {{}, false, -999}},
        {"nothing beats -999 two plies down either", outnumbered, 3, false, {{}, false, -999}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searchCheckersMove(c.board, c.depth, c.side), c.expected) << c.name;
        EXPECT_EQ(searchCheckersMovePruned(c.board, c.depth, c.side), c.expected) << c.name;
    }
}

// Boards no game would reach as well as played-looking ones: any square or only the dark ones,
// from all men to all kings, so that static values beyond +-999 (and with them the fallback
// and values clamped below the root) turn up often.
CheckersBoard randomBoard(std::mt19937& random) {
    CheckersBoard board;
    // The raw output of mt19937 is reduced with %, not through a standard distribution, because
    // the standard fixes the engine's sequence but leaves the distributions' algorithms to the
    // library.
    const bool darkSquaresOnly = random() % 2 == 0;
    const auto pieces = 1 + random() % 24;
    // 0 to 100 inclusive, so boards made up wholly of men or wholly of kings can occur: no draw
    // below 100 is less than 0, and each one is less than 100.
    const auto kingPercent = random() % 101;
    const auto positivePercent = random() % 101; // lopsided material leaves +-999 behind sooner
    for (std::uint32_t i = 0; i < pieces; ++i) {
        const auto cell = random() % 64;
        // Keeps squares whose row and column add up to an odd number; cell 17 is row 2, column 1
        // and stays. Skipped cells are not drawn again, and a repeated cell overwrites the earlier
        // piece, so the board may hold fewer pieces than were drawn, even none.
        if (darkSquaresOnly && (cell / 8 + cell % 8) % 2 == 0) continue;
        const int size = random() % 100 < kingPercent ? 2 : 1;
        board.cells[cell] = static_cast<std::int8_t>(random() % 100 < positivePercent ? size : -size);
    }
    return board;
}

// The pruned search must give exactly what plain minimax gives: the same move, the same flag
// and the same value, on every board, for both sides and every depth up to the bound.
TEST(CheckersSearch, PrunedSearchMatchesPlainMinimaxOnRandomBoards) {
    std::mt19937 random(20261216);
    const int rounds = 3000;
    int compared = 0, fallbacks = 0, innerClamps = 0;
    for (int round = 0; round < rounds; ++round) {
        const CheckersBoard board = randomBoard(random);
        const bool side = random() % 2 == 1;
        // The deep searches only now and then: plain minimax is slow on wide boards.
        const int depth = round % 100 == 0 ? 6 : round % 20 == 0 ? 5 : static_cast<int>(random() % 5);
        // Of the 3000 rounds, 30 run at depth 6, 120 at depth 5 and the rest at 0 to 4.
        const CheckersSearchResult plain = searchCheckersMove(board, depth, side);
        const CheckersSearchResult pruned = searchCheckersMovePruned(board, depth, side);
        // Stops at the first difference and prints the board as text, which parseCheckersBoard can
        // read back for a single-case test.
        ASSERT_EQ(pruned, plain) << "board " << textOf(board) << " depth " << depth << " side " << side;
        ++compared;
        const bool canMove = !listCheckersMoves(board, side).empty();
        // Moves exist but none was kept: they all failed to beat the starting bound. Comparing
        // with the move list is what separates this from a side that cannot move.
        if (canMove && !plain.holdsMove) ++fallbacks;
        // A move valued at the opponent's bound: a clamp below the root decided the choice.
        if (plain.holdsMove && depth > 0 && (plain.value == 999 || plain.value == -999)) ++innerClamps;
        // The text a script gets is made from that result.
        if (round % 10 == 0) {
            // Stays empty when the side cannot move, which is the answer checkersMove must then
            // give.
            std::string expected;
            if (canMove) {
                CheckersBoard played = board;
                // Repeats the fallback rule of the text call: when the search keeps no move, the
                // first listed one is played.
                const CheckersMove chosen = plain.holdsMove ? plain.move : listCheckersMoves(board, side).front();
                expected = formatCheckersSteps(applyCheckersMove(played, chosen, side));
            }
            EXPECT_EQ(checkersMove(textOf(board), depth, side ? 1 : 0), expected) << textOf(board);
        }
    }
    EXPECT_EQ(compared, rounds);
    // The boards must reach the cases that distinguish a faithful search.
    EXPECT_GT(fallbacks, 50);
    // Without these minimum counts the comparison could pass on boards where both searches have an
    // easy choice. A change to randomBoard or to the seed has to keep both counts above their
    // limits.
    EXPECT_GT(innerClamps, 20);
}

} // namespace
} // namespace vorn
