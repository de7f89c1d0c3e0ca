// The board-view calls of the mini-games room, in a unit of their own so that
// the rules' headers and the board view's never meet in one file.
#pragma once

#include <cstdint>
#include <string>

#include "chess/board.h"

namespace qv {

class BoardView;
struct GameRecord;

namespace room_view {

// The rules' reset of what a level leaves behind (ResetMiniGameActivity) on
// this board view; defined beside the room's MiniGameBoard.
void ResetActivity(BoardView* view, GameRecord* game);

void SetMark(BoardView& view, char which, int square, int value);
void SetLabel(BoardView& view, int square, const std::string& text);
void ClearLabels(BoardView& view);
void AddArrow(BoardView& view, int from, int to, int colour, bool knight);
void ClearArrows(BoardView& view);
void AddHighlight(BoardView& view, int square, std::uint32_t mask);
void ClearHighlights(BoardView& view);
void TransferPiece(BoardView& view, int from, int to);
// With fruitAsMarks (Vezu De Zavor) black men are fruit: the board shows
// them by their mark A picture, never as figures.
void SetPiece(BoardView& view, int square, int piece, bool fruitAsMarks = false);
void RemovePiece(BoardView& view, int square);
void MovePieceAnimated(BoardView& view, int from, int to);
int PieceShown(const BoardView& view, int square);
void SetPosition(BoardView& view, const Board88& board, bool fruitAsMarks = false);
void Refresh(BoardView& view);
void TintRed(BoardView& view, int square, bool on);
void TintByKind(BoardView& view, int square, bool on);

}  // namespace room_view
}  // namespace qv
