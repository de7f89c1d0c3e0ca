/*
 * Applies single edits to a caller's board and answers a result code for each. A validated edit
 * runs its cheap tests first, then writes the squares, judges the outcome with the material
 * census, and puts the old bytes back when that refuses. The unvalidated path writes straight
 * away. None of the edits brings the king squares in the board's status bytes up to date, so a
 * caller must run UpdateKingSquares before relying on them. The remaining functions turn result
 * codes and tools into status texts and cursors.
 */
#include "board/set_up_edits.h"

#include "app/text_table.h"
#include "game/game_result.h"
#include "gui/dialogs/cursor_manager.h"
#include "shell/main_frame.h"

namespace qv {
namespace {

bool IsPiece(int piece) {
  // The second test takes every bit outside the colour mask, so a value with stray higher bits is
  // turned down too.
  const int colour = ColourOf(piece);
  return (colour == kWhite || colour == kBlack) && (piece & ~kColourMask) <= kPawn;
}

bool IsKing(int piece) {
  return IsPiece(piece) && KindOf(piece) == kKing;
}

bool IsPawn(int piece) {
  return IsPiece(piece) && KindOf(piece) == kPawn;
}

// Rank 8 is row 0 and rank 1 row 7 whatever the pawn's colour.
bool OnEighthRank(int square) {
  return OnBoard(square) && RowOf(square) == 0;
}
bool OnFirstRank(int square) {
  return OnBoard(square) && RowOf(square) == 7;
}

// The material check judges the placement as it stands: the king squares of
// the status bytes are still those from before the edit (a king may just have
// moved), so the check looks at a copy whose king squares are found afresh.
bool PositionRefused(const Board88& position) {
  Board88 judged = position;
  UpdateKingSquares(judged);
  return MaterialCensus(judged) != 0;
}

}  // namespace

int SetUpPlacePiece(Board88* position, int piece, int square, bool validate) {
  if (position == nullptr || !OnBoard(square) || !IsPiece(piece)) return kSetUpNothing;
  Board88& board = *position;
  if (!validate) {
    board[square] = static_cast<std::uint8_t>(piece);
    return kSetUpDone;
  }
  // The pawn and king tests come before the census so that the user gets the particular reason,
  // not the general kSetUpIllegalPosition.
  if (IsPawn(piece) && OnEighthRank(square)) return kSetUpPawnOnEighth;
  if (IsPawn(piece) && OnFirstRank(square)) return kSetUpPawnOnFirst;
  if (IsKing(board[square])) return kSetUpPlaceOntoKing;
  const std::uint8_t before = board[square];
  board[square] = static_cast<std::uint8_t>(piece);
  if (PositionRefused(board)) {
    board[square] = before;
    return kSetUpIllegalPosition;
  }
  return kSetUpDone;
}

int SetUpRemovePiece(Board88* position, int square, bool validate) {
  if (position == nullptr) return kSetUpNothing;
  Board88& board = *position;
  if (!OnBoard(square) || board[square] == 0) return kSetUpRemoveEmpty;
  if (validate && IsKing(board[square])) return kSetUpRemoveKing;
  board[square] = 0;
  return kSetUpDone;
}

int SetUpMovePiece(Board88* position, int from, int to, bool validate) {
  if (position == nullptr || from == to) return kSetUpNothing;
  Board88& board = *position;
  if (!OnBoard(from) || board[from] == 0) return kSetUpMoveEmpty;
  const std::uint8_t piece = board[from];
  // Free editing may overwrite or remove a king. An off-board target writes nothing and only
  // empties the source square.
  if (!validate) {
    if (OnBoard(to)) board[to] = piece;
    board[from] = 0;
    return kSetUpDone;
  }
  // Both rank tests require a square on the board, so a pawn dragged off the edge passes them and
  // is removed below.
  if (IsPawn(piece) && OnEighthRank(to)) return kSetUpPawnToEighth;
  if (IsPawn(piece) && OnFirstRank(to)) return kSetUpPawnToFirst;
  if (!OnBoard(to)) {
    if (IsKing(piece)) return kSetUpRemoveKing;
    board[from] = 0;
    return kSetUpDone;
  }
  if (IsKing(board[to])) return kSetUpMoveOntoKing;
  const std::uint8_t captured = board[to];
  board[to] = piece;
  board[from] = 0;
  if (PositionRefused(board)) {
    board[from] = piece;
    board[to] = captured;
    return kSetUpIllegalPosition;
  }
  return kSetUpDone;
}

int CountBoardPieces(const Board88* position, int* white, int* black) {
  int all = 0, whites = 0, blacks = 0;
  if (position != nullptr) {
    for (int square = 0; square < 128; ++square) {
      // The loop covers the whole 128-byte array; the OnBoard test drops the half that is not
      // squares, where the status bytes lie.
      if (!OnBoard(square) || (*position)[square] == 0) continue;
      ++all;
      const int colour = ColourOf((*position)[square]);
      if (colour == kWhite) ++whites;
      if (colour == kBlack) ++blacks;
    }
  }
  if (white != nullptr) *white = whites;
  if (black != nullptr) *black = blacks;
  return all;
}

int SetUpErrorTextId(int result) {
  switch (result) {
    case kSetUpRemoveEmpty:
      return 588;
    case kSetUpRemoveKing:
      return 589;
    case kSetUpMoveEmpty:
      return 590;
    case kSetUpPawnToFirst:
      return 591;
    case kSetUpPawnToEighth:
      return 592;
    case kSetUpMoveOntoKing:
    case kSetUpPlaceOntoKing:
      return 593;
    case kSetUpPawnOnFirst:
      return 594;
    case kSetUpPawnOnEighth:
      return 595;
    case kSetUpTooManyPieces:
      return 596;
    case kSetUpIllegalPosition:
      return 705;
    default:
      return 0;
  }
}

int ShowSetUpError(int result) {
  if (result == kSetUpDone) {
    // A done edit clears an earlier refusal, while kSetUpNothing has no text id and so leaves the
    // line as it was.
    HideStatusText();
  } else if (const int id = SetUpErrorTextId(result); id != 0) {
    ShowStatusText(0, LoadText(id));
  }
  return result;
}

int CursorForTool(int tool) {
  if (tool == kToolDelete) return kCursorRedCross;
  if (!IsPiece(tool)) return kCursorArrow;
  const int first = ColourOf(tool) == kWhite ? kCursorWhitePawn : kCursorBlackPawn;
  // A pawn gives offset 0 and smaller kind codes give larger ones, so the cursor kinds of each
  // colour must run in the reverse order of the piece kinds.
  return first + (kPawn - KindOf(tool));
}

}  // namespace qv
