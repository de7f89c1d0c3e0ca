// The small word builders every commentary sentence uses: numbers, list
// connectors, piece words, material lists and moves in words. Each builder
// appends to out (a growing string) and reads its words from the message
// table (message_table.h); a missing row gives an empty word, or the digits
// for a number.
#pragma once

#include <span>
#include <string>

#include "chess/board.h"

namespace qv {

// Row ids of the words.
enum CommentaryWordRow : int {
  kRowNumber = 17,
  kRowOrdinal = 18,
  kRowOrdinalSuffix = 19,
  kRowPiece = 20,
  kRowHangingPiece = 21,
  kRowOwnPiece = 22,
  kRowPieceForm1 = 23,
  kRowWhitePiece = 24,
  kRowBlackPiece = 25,
  kRowCastlingWords = 26,
  kRowEnPassantWords = 27,
  kRowPromotionWords = 28,
  kRowCaptureWords = 31,
  kRowOnWord = 32,
  kRowToWord = 33,
  kRowListConnector = 34,
  kRowMaterialItem = 56,
  kRowSquareWords = 105,
  kRowListSeparator = 186,
  kRowMovePiece = 191,
  kRowMoveFile = 192,
  kRowMoveRank = 193,
  kRowMoveSquare = 194,
  kRowMoveCapture = 195,
  kRowMoveCastles = 196,
  kRowMoveEnPassant = 197,
  kRowMoveCheck = 198,
  kRowMoveMate = 199,
};

// Appends word to out with one blank between them (none at the start of out
// or after a blank already there); an empty word adds nothing.
void AppendWord(std::string& out, const std::string& word);

// The number word (row 17, key2 the form); the digits when the row is missing.
std::string NumberWord(int n, int form);
// The ordinal word (row 18); else the digits and the suffix row of the last digit.
std::string OrdinalWord(int n);

// The connector in front of item k (from 1) of a list of n items: nothing
// (or a blank with leadingBlank) before the first, the separator before the
// middle ones, and before the last of two or more a blank (two items) or the
// separator, then the connector word of the caller's key and a blank.
void ListConnector(int k, int n, bool leadingBlank, int key, std::string& out);

// Words for the piece on square: the row of the form (1: form 1, 2: White's
// or Black's, 3: hanging, 4: own piece, else plain) with key1 kind + 10 x
// formCode; when its side has more than one piece of the kind, "on" and the
// square follow. last asks for the sentence-final variants.
void PieceWords(int piece, int square, const int sideCounts[6], int form, int formCode, bool last,
                std::string& out);
// The plain words of the pieces on squares, joined as a list.
void PieceListWords(const Board88& board, std::span<const std::uint8_t> squares, std::string& out);
// For each kind with a count: the list connector (key 13) and row 56 (key1
// key) filled with the number word; last asks for the final-item variant.
void MaterialList(const int counts[6], int key, bool last, std::string& out);

// A move in words (board is the position before it, side the mover).
// withMate names a mate as mate rather than check; twoForms picks the second
// form of the words of a quiet move.
void MoveInWords(const Board88& board, int side, const MoveRecord& move, bool withMate,
                 bool twoForms, std::string& out);
// The move in words as the notation style says it: styles 0, 1, 2 and 5 as
// MoveInWords; styles 3 and 4 by origin and destination square (4 with the
// piece first). The spoken form of a move. Answers out.
std::string& MoveWordsByStyle(const Board88& board, int side, const MoveRecord& move, int style,
                              bool withMate, bool twoForms, std::string& out);
// moves[index] of a legal-move list in words, named apart from the list's
// other moves; ownSide words a capture from the mover's side.
void MoveInWordsForList(const Board88& board, std::span<const MoveRecord> moves, int index,
                        bool ownSide, bool twoForms, bool withPieceName, std::string& out);

// Pieces per kind (K Q R B N P) of one colour.
void CountKinds(const Board88& board, int colour, int counts[6]);

}  // namespace qv
