// Why a move the player dropped is illegal: a sentence from the message
// table, after display commands that highlight the squares involved or draw
// an arrow from the piece that causes the problem.
#pragma once

#include <string>

#include "chess/board.h"

namespace qv {

// Row ids of the explanations.
enum IllegalMoveRow : int {
  kRowLegalAfterAll = 113,
  kRowUncoversKing = 114,
  kRowKingWouldBeInCheck = 115,
  kRowStillInCheck = 116,
  kRowCastlingOutOfCheck = 117,
  kRowCastlingThroughCheck = 118,
  kRowPawnBlocked = 119,
  kRowPieceInTheWay = 120,
  kRowCastlingBlocked = 121,
  kRowPieceDoesNotMoveSo = 122,
  kRowNoPieceThere = 123,
  kRowEnemyPiece = 124,
  kRowCastlingKingSteps = 125,
  kRowCastlingRightLost = 126,
  kRowPawnDoesNotMoveSo = 127,
  kRowPawnBackwards = 128,
  kRowPawnTwoSteps = 129,
  kRowPawnCapturesDiagonally = 130,
  kRowOwnPieceThere = 131,
  kRowEnPassantNotNow = 132,
  kRowPawnDiagonalOnlyToCapture = 133,
  kRowSquareInWords = 200,
};

// Writes the explanation of the move from -> to by side (the display
// commands, then the sentence) into out. Squares off the board give nothing.
void ExplainIllegalMove(const Board88& board, int side, int from, int to, std::string& out);

// The side's king on its start square moving sideways more than one square
// towards its own rook standing in that corner.
bool IsCastlingAttempt(const Board88& board, int side, int from, int to);
// Whether the piece on from could go to to by the geometry of its kind
// (pawns never: they have their own rules).
bool CanMoveLikeThat(const Board88& board, int from, int to);
// The first occupied square from from in ray direction dir (1..8), or from
// itself when the ray is empty.
int FirstOccupiedOnRay(const Board88& board, int from, int dir);
// Row textId (key1, key2 = kind) filled with prefix and the square in words.
void FormatSquareSentence(int kind, int square, int textId, int key1, const std::string& prefix,
                          std::string& out);

// The ray directions 1..8 (0 unused): towards rank 8, the h-file, rank 1, the
// a-file, then the diagonals towards h8, h1, a1 and a8.
int RayStep(int dir);
// The first direction whose step divides to - from exactly with a quotient
// below 8, 0 when none; and the number of steps along it.
int RayDirectionOf(int from, int to);
int RayDistanceOf(int from, int to, int dir);

}  // namespace qv
