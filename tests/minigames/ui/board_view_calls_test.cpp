#include <gtest/gtest.h>

#include "../../gui/qt_test_app.h"
#include "board/board_view.h"
#include "chess/board.h"
#include "minigames/ui/board_view_calls.h"

namespace qv {
namespace {

// Vezu De Zavor keeps its fruit as black men in the game's board; the board
// view must show the fruit by its mark only, never a black figure on it, while
// the other games show their black men as figures.
TEST(MiniGameBoardView, FruitIsShownByItsMarkNotAsABlackFigure) {
  constexpr int kA8 = 0x70, kD1 = 0x03, kE3 = 0x24;
  Board88 board;
  board[kA8] = static_cast<std::uint8_t>(kBlack | 5);  // an apple
  board[kE3] = static_cast<std::uint8_t>(kBlack | 2);  // grapes
  board[kD1] = static_cast<std::uint8_t>(kWhite | kQueen);

  BoardView view(18, false);
  room_view::SetPosition(view, board, true);
  EXPECT_EQ(room_view::PieceShown(view, kA8), 0);
  EXPECT_EQ(room_view::PieceShown(view, kE3), 0);
  EXPECT_EQ(room_view::PieceShown(view, kD1), kWhite | kQueen);
  room_view::SetPiece(view, kE3, kBlack | 3, true);  // a refill
  EXPECT_EQ(room_view::PieceShown(view, kE3), 0);

  room_view::SetPosition(view, board, false);
  EXPECT_EQ(room_view::PieceShown(view, kA8), kBlack | 5);
  room_view::SetPiece(view, kE3, kBlack | 3, false);
  EXPECT_EQ(room_view::PieceShown(view, kE3), kBlack | 3);
}

}  // namespace
}  // namespace qv
