// The edits of the position editors: put a piece on a square, take one away,
// move one, each on a Board88 that belongs to the caller. The set-up dialog
// validates every edit (the position must stay one a game can reach: one king
// a side, no pawn on the first or last rank, no more men than a side can
// have, not both kings in check); the teaching board editor edits freely and
// passes validate false. The result codes name why an edit was refused, and
// ShowSetUpError puts the matching sentence in the main frame's status line.
#pragma once

#include "chess/board.h"

namespace qv {

// Why an edit was refused (0: it was made).
enum SetUpEditResult : int {
  kSetUpDone = 0,
  kSetUpRemoveEmpty = 1,
  kSetUpRemoveKing = 2,
  kSetUpMoveEmpty = 3,
  kSetUpPawnToFirst = 4,
  kSetUpPawnToEighth = 5,
  kSetUpMoveOntoKing = 6,
  kSetUpPlaceOntoKing = 7,
  kSetUpPawnOnFirst = 8,
  kSetUpPawnOnEighth = 9,
  kSetUpTooManyPieces = 10,
  kSetUpIllegalPosition = 11,
  kSetUpNothing = 12,  // no position, a move onto its own square, an unknown square or piece
};

// The editors' tools: Delete, Move, or the piece byte of the piece placed.
enum SetUpTool : int {
  kToolDelete = 0,
  kToolMove = 1,
  kToolWhiteKing = kWhite | kKing,
  kToolBlackKing = kBlack | kKing,
};

// Puts the piece on the square, over whatever stood there. Validated, a pawn
// on the first or last rank, a king's square and a position the material
// check refuses are turned down and the square keeps its piece.
int SetUpPlacePiece(Board88* position, int piece, int square, bool validate);
// Empties the square; validated, a king stays.
int SetUpRemovePiece(Board88* position, int square, bool validate);
// Moves the piece from one square to another (capturing what stood there); a
// target off the board (any index with a 0x88 bit, 255 too) takes the piece
// off. Validated, a king stays on the board, a pawn never reaches the first
// or last rank, a king is never captured, and a refused position puts both
// squares back.
int SetUpMovePiece(Board88* position, int from, int to, bool validate);

// Occupied squares of the 64 (the status bytes are not squares), with the
// white and black pieces among them when asked.
int CountBoardPieces(const Board88* position, int* white = nullptr, int* black = nullptr);

// Shows the sentence of an edit result in line 0 of the status line, hides the
// status text for a done edit, shows nothing for kSetUpNothing; answers the
// result unchanged.
int ShowSetUpError(int result);
// The string-table id of an edit result's sentence, 0 when it has none.
int SetUpErrorTextId(int result);

// The board cursor of a tool (a CursorKind): the red cross for Delete, the
// piece's cursor for a piece tool, the arrow for anything else.
int CursorForTool(int tool);

}  // namespace qv
