// Board-view move scripts: short command texts that show a move being made or
// taken back on the current board view. Commands are a capital letter and
// fixed-width arguments; squares are a file letter and a rank digit ("e2"),
// pieces a colour (W, B or '-') and a kind (K, Q, R, B, N, P or '-'):
//
//   S from to       the piece on from slides to to
//   K from via to   the knight on from jumps to to (via is only the path)
//   D piece square  the piece is set on the square; "--" empties it
//   E xxxx, G xxxx  ignored; any other character is skipped
#pragma once

#include <string>

#include "chess/board.h"

namespace qv {

// What a script needs of a board view.
class MoveScriptView {
 public:
  virtual ~MoveScriptView() = default;
  virtual int PieceAt(int square) const = 0;  // piece byte, 0 for empty
  virtual void MovePiece(int from, int to, bool backwards, bool animate) = 0;
  virtual void SetPiece(int square, int piece) = 0;
  // The board shows animated figures (a slide is then animated even for a
  // piece the user dropped).
  virtual bool AnimatedFigures() const = 0;
  // The variant being played (a pocket-knight variant can jump a knight off
  // the board into the pocket).
  virtual int VariantType() const { return 0; }
  virtual void Refresh() = 0;
};

// The board view scripts run on; null: none (scripts fail).
void SetMoveScriptView(MoveScriptView* view);
MoveScriptView* CurrentMoveScriptView();

std::string SquareText(int square);
// "--" for an empty square.
std::string PieceText(int piece);

// The script that plays the move on a view: board is the position after the
// move; moverColour the mover's colour with the promotion kind added.
std::string ForwardMoveScript(const MoveRecord& move, const Board88& board, int moverColour);
// The script that takes the move back: board is the position before the move.
std::string BackwardMoveScript(const MoveRecord& move, const Board88& board, int moverColour);

// Runs a script on the current view: 1 done, 0 a command failed (or no view).
int RunBoardMoveScript(const std::string& script, bool dropped, bool backwards);

// Writes the script of a move (forward, or backwards for a take-back) and runs
// it; the mover is sideColour, except in the game-analysis room (room 6),
// where it follows the current game's cursor ply. The script is copied to
// `scriptOut` when given. 1 done, 0 failure, -1 without a move or position.
int PlayMoveOnBoardView(const MoveRecord* move, const Board88* board, int sideColour, bool dropped,
                        bool backwards, std::string* scriptOut);

}  // namespace qv
