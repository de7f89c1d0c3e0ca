// Positions as FEN text: reading (English piece letters) and writing (the
// notation letters in force, or English on request).
#pragma once

#include <string>
#include <string_view>

#include "chess/board.h"

namespace qv {

// ParseFen result codes. The PGN reader answers a bad [FEN] tag with them, so
// they share its numbering (message text 616 + code): 17 to 21 are its own.
enum FenResult : int {
  kFenOk = 0,
  kFenBadPlacement = 11,  // over 1023 characters, or not eight ranks of eight files
  kFenBadPieceLetter = 12,
  kFenBadSide = 13,
  kFenCastlingWithoutPieces = 14,  // a castling letter whose king and rook do not stand for it
  kFenBadCastlingChar = 15,
  kFenBadEnPassant = 16,
  kFenNotAChessPosition = 22  // the placement fails CheckBoardSanity (chess/board_sanity.h)
};

constexpr std::size_t kMaxFenLength = 1023;

// The largest move number a FEN is read with; larger ones are read as it. No
// game comes near it (the seventy-five-move rule ends every game before move
// 9000), and the ply arithmetic on it stays far inside int.
constexpr int kMaxFenMoveNumber = 99999;

// Reads the text into board (cleared first), side (16/32) and moveNumber
// (1 to kMaxFenMoveNumber). The placement is required and must be a chess
// position; the trailing fields may be missing, and moveNumber is left alone
// when the text ends before the halfmove field. On an error the board stays
// as far as it was filled. kFenNotAChessPosition comes last, once every field
// has read well: board, side and move number then hold the whole text, for a
// caller to say what is wrong with the position (or, in the model's tests, to
// use a placement no game reaches).
int ParseFen(std::string_view text, Board88& board, int& side, int& moveNumber);

// The ply index at which a move number begins for the side (16/32): 0 for
// White's first move, 1 for Black's; 2 * (moveNumber - 1), plus 1 for Black,
// with the move number brought into 1 to kMaxFenMoveNumber. The move number
// of a later ply index p is p / 2 + 1.
int PlyIndexOfMove(int moveNumber, int side);

// The position as FEN: the placement in the current notation letters unless
// english is set; the halfmove clock is always written as 0.
std::string WriteFen(const Board88& board, int side, int moveNumber, bool english = false);

}  // namespace qv
