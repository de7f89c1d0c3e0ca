#include "minigames/ui/board_view_calls.h"

#include "board/board_view.h"
#include "chess/board.h"

namespace qv::room_view {
namespace {

constexpr int kPieceSlideSpeed = 1;

}  // namespace

void SetMark(BoardView& view, char which, int square, int value) {
  if (which == 'A') view.SetMarkA(square, value);
  if (which == 'B') view.SetMarkB(square, value);
  if (which == 'C') view.SetMarkC(square, value);
}
void SetLabel(BoardView& view, int square, const std::string& text) {
  view.SetSquareLabel(square, text);
}
void ClearLabels(BoardView& view) {
  view.ClearSquareLabels();
}
void AddArrow(BoardView& view, int from, int to, int colour, bool knight) {
  BoardArrow arrow;
  arrow.inUse = 1;
  arrow.style = ArrowStyle(colour, kArrowOrdinary);
  arrow.from = static_cast<std::uint8_t>(from);
  arrow.to = static_cast<std::uint8_t>(to);
  arrow.knightJump = knight ? 1 : 0;
  view.AddArrow(arrow);
}
void ClearArrows(BoardView& view) {
  view.ClearArrows();
}
void AddHighlight(BoardView& view, int square, std::uint32_t mask) {
  view.SetHighlight(square, view.HighlightAt(square) | mask);
}
void ClearHighlights(BoardView& view) {
  view.ClearHighlights();
}
void TransferPiece(BoardView& view, int from, int to) {
  view.TransferPiece(from, to);
}
void SetPiece(BoardView& view, int square, int piece, bool fruitAsMarks) {
  if (piece == 0 || (fruitAsMarks && (piece & kBlack) != 0))
    view.RemovePiece(square);
  else
    view.SetPiece(piece, square);
}
void RemovePiece(BoardView& view, int square) {
  view.RemovePiece(square);
}
void MovePieceAnimated(BoardView& view, int from, int to) {
  view.MovePiece(0, from, to, false, false, true, kPieceSlideSpeed, true);
}
int PieceShown(const BoardView& view, int square) {
  const int piece = view.PieceAt(square);
  return piece == 255 ? 0 : piece;
}
void SetPosition(BoardView& view, const Board88& board, bool fruitAsMarks) {
  if (!fruitAsMarks) {
    view.SetPosition(&board);
    return;
  }
  Board88 shown = board;
  for (int square = 0; square < 128; ++square)
    if (OnBoard(square) && (shown[square] & kBlack) != 0) shown[square] = 0;
  view.SetPosition(&shown);
}
void Refresh(BoardView& view) {
  view.Refresh();
}
void TintRed(BoardView& view, int square, bool on) {
  view.TintPieceRed(square, on);
}
void TintByKind(BoardView& view, int square, bool on) {
  view.TintPieceByKind(square, on);
}

}  // namespace qv::room_view
