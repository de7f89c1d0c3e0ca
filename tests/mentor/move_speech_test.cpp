// The spoken form of a move, clip by clip.
#include "mentor/move_speech.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Rows count down from the eighth rank: "e2" gives row 6, file 4. The name must have two
// characters; nothing is checked.
constexpr int Square(const char* name) {
  return SquareOf('8' - name[1], name[0] - 'a');
}

TEST(MoveSpeechTest, SquaresThenWhatTheMoveDid) {
  struct Case {
    const char* from;
    const char* to;
    // For a promotion the low bits beside the flag name the piece: 1 is spoken as queen, 4 as
    // knight.
    std::uint16_t flags;
    // When false, a mating move is spoken as a plain check.
    bool withMate;
    const char* spoken;
  } cases[] = {
      {"e2", "e4", 0, true, "{W:e2}{W:e4}"},
      {"g1", "f3", kMoveCheck, true, "{W:g1}{W:f3}{W:check}"},
      {"d1", "h5", kMoveCheck | kMoveMate, true, "{W:d1}{W:h5}{W:checkmate}"},
      {"d1", "h5", kMoveCheck | kMoveMate, false, "{W:d1}{W:h5}{W:check}"},
      {"e4", "d5", kMoveCapture, true, "{W:e4}{W:takes}{W:d5}"},
      {"e5", "d6", kMoveCapture | kMoveEnPassant, true, "{W:e5}{W:takes}{W:d6}{W:en passant}"},
      {"e1", "g1", kMoveKingCastle, true, "{W:castles}"},
      {"e8", "c8", kMoveQueenCastle | kMoveCheck, true, "{W:castles}{W:check}"},
      {"a7", "a8", kMovePromotion | 1, true, "{W:a7}{W:a8}{W:queen}"},
      {"b2", "a1", kMovePromotion | 4 | kMoveCapture, true, "{W:b2}{W:takes}{W:a1}{W:knight}"},
      {"e2", "e5", kMoveNotFound, true, ""},
  };
  // All rows share the initial position, even moves that cannot be played there, so the expected
  // clips follow from the squares and flags.
  Board88 board;
  SetInitialPosition(board);
  for (const Case& c : cases) {
    MoveRecord move;
    move.from = static_cast<std::uint8_t>(Square(c.from));
    move.to = static_cast<std::uint8_t>(Square(c.to));
    move.flags = c.flags;
    // Starts non-empty to show that the text is appended and that the returned reference is this
    // same string.
    std::string out = "{S:x}";
    EXPECT_EQ(&MoveSpeechText(board, kWhite, move, 2, c.withMate, true, out), &out);
    EXPECT_EQ(out, std::string("{S:x}") + c.spoken) << c.from << c.to;  // appended
  }
}

TEST(MoveSpeechTest, NoExplanationOfAnIllegalMoveYet) {
  Board88 board;
  SetInitialPosition(board);
  std::string out;
  ExplainIllegalMove(board, kWhite, Square("e2"), Square("e5"), out);
  EXPECT_EQ(out, "");
}

}  // namespace
}  // namespace qv
