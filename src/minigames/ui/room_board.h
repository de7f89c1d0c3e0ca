// The mini-games room's board view as the rules see it (MiniGameBoard), and
// the room's main-thread poster. The calls reach the real BoardView through
// board_view_calls.h, since the rules' names for the highlight masks are not
// the board view's.
#pragma once

#include <functional>

#include "minigames/mini_game_board.h"

namespace qv {

class BoardView;

class RoomMiniGameBoard : public MiniGameBoard {
 public:
  explicit RoomMiniGameBoard(BoardView* view) : view_(view) {}
  void SetView(BoardView* view) { view_ = view; }
  BoardView* View() const { return view_; }

  void SetMarkA(int square, int value) override;
  void SetMarkB(int square, int value) override;
  void SetMarkC(int square, int value) override;
  void SetSquareLabel(int square, const std::string& text) override;
  void ClearSquareLabels() override;
  void AddArrow(int from, int to, int colour, bool knight) override;
  void ClearArrows() override;
  void Highlight(int square, int mask) override;
  void ClearHighlights() override;
  void TransferPiece(int from, int to) override;
  void SetPiece(int square, int piece) override;
  void RemovePiece(int square) override;
  void MovePieceAnimated(int from, int to) override;
  int PieceShown(int square) const override;
  void SetPosition(const Board88& board) override;
  void Refresh() override;
  void TintPieceRed(int square, bool on) override;
  void TintPieceByKind(int square, bool on) override;

 private:
  BoardView* view_;
};

// Runs a task on the main thread after the events already queued; a task
// posted after the application has gone is dropped.
void PostToMainThread(std::function<void()> task);

}  // namespace qv
