// The board view as the mini-games see it: the few calls the four games make
// on the room's board window. The mini-games room implements it over its real
// board view; the rules' tests implement it with a recording double. Squares
// are Board88 squares (row * 16 + column, row 0 = rank 8), pieces Board88 bytes.
//
// All calls are made on the main thread: a game's worker thread never calls
// the view itself, it posts each call through the room's poster
// (MiniGameRoomServices::PostToMainThread).
#pragma once

#include <string>

#include "chess/board.h"

namespace qv {

// Arrow colour codes the games use (the board view's arrow palette).
constexpr int kArrowHint = 6;
constexpr int kArrowChainFar = 8;
constexpr int kArrowChainNear = 13;
constexpr int kArrowFork2 = 21;

// Highlight masks the games and tutorials use.
constexpr int kMiniGameHighlightFrom = 16;
constexpr int kMiniGameHighlightTo = 2;
constexpr int kMiniGameHighlightHint = 1024;

class MiniGameBoard {
 public:
  virtual ~MiniGameBoard() = default;

  // The square's symbol layers: A fruit and point steps (1 none), B the
  // minefield states (1 unexplored, 2 cleared mine, 3 live mine, 4 explored),
  // C blocked squares, craters and obstacles (2 shown, 0 none).
  virtual void SetMarkA(int square, int value) = 0;
  virtual void SetMarkB(int square, int value) = 0;
  virtual void SetMarkC(int square, int value) = 0;
  // A short text drawn on the square; ClearSquareLabels removes every label.
  virtual void SetSquareLabel(int square, const std::string& text) = 0;
  virtual void ClearSquareLabels() = 0;
  // One arrow from -> to in a colour code; knight arrows bend.
  virtual void AddArrow(int from, int to, int colour, bool knight) = 0;
  virtual void ClearArrows() = 0;
  // Adds the highlight mask to the square; ClearHighlights removes them all.
  virtual void Highlight(int square, int mask) = 0;
  virtual void ClearHighlights() = 0;

  // Figures: move one shown figure (no animation), show one piece byte on a
  // square (0 empties it), remove the figure of a square, move with animation.
  virtual void TransferPiece(int from, int to) = 0;
  virtual void SetPiece(int square, int piece) = 0;
  virtual void RemovePiece(int square) = 0;
  virtual void MovePieceAnimated(int from, int to) = 0;
  // The figure on the square, as the view shows it (0 none).
  virtual int PieceShown(int square) const = 0;
  // Shows the whole position (figures rebuilt from the board). Vezu De Zavor
  // keeps its fruit on the board as black men: a square whose mark A shows a
  // fruit (2..6) draws the fruit, not the figure.
  virtual void SetPosition(const Board88& board) = 0;
  virtual void Refresh() = 0;

  // Tints: the figure on a square lit red, or coloured by its kind.
  virtual void TintPieceRed(int square, bool on) = 0;
  virtual void TintPieceByKind(int square, bool on) = 0;
};

}  // namespace qv
