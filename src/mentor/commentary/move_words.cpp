/*
 * Builds the parts of commentary sentences, from numbers and list joints to piece names, material
 * and whole moves, out of texts looked up by a row and two keys. The move builders test the move
 * first, so an unusable one leaves the caller's string as it was. MoveInWords follows algebraic
 * notation, MoveWordsByStyle chooses between that and naming both squares, and MoveInWordsForList
 * compares a move with the rest of its list to add the origin or the target square where another
 * move would sound the same.
 */
#include "mentor/commentary/move_words.h"

#include "chess/notation.h"
#include "mentor/commentary/message_table.h"

namespace qv {
namespace {

bool IsCastling(const MoveRecord& move) {
  return (move.flags & (kMoveKingCastle | kMoveQueenCastle)) != 0;
}

// En passant is tested beside the capture flag, so it counts as a capture even where only its own
// flag is set.
bool IsCaptureMove(const MoveRecord& move) {
  return (move.flags & (kMoveCapture | kMoveEnPassant)) != 0;
}

// Castling passes as quiet unless it gives check or mate, so it can take the second word form as
// well.
bool IsQuiet(const MoveRecord& move) {
  return (move.flags & (kMoveCapture | kMoveCheck | kMoveMate | kMoveEnPassant | kMovePromotion)) ==
         0;
}

// The kind bits are read only when the promotion flag is set; 0 tells the callers that there is
// nothing to name.
int PromotionKind(const MoveRecord& move) {
  return (move.flags & kMovePromotion) != 0 ? (move.flags & kPromotionKindMask) : 0;
}

// The check or mate word of a move, when it has one.
void AppendCheckWords(const MoveRecord& move, bool withMate, int form, std::string& out) {
  if (withMate && (move.flags & kMoveMate) != 0)
    AppendWord(out, CommentaryText(kRowMoveMate, 0, form));
  else if ((move.flags & (kMoveCheck | kMoveMate)) != 0)
    AppendWord(out, CommentaryText(kRowMoveCheck, 0, form));
}

bool UsableMove(const MoveRecord& move) {
  return move.flags != kMoveNotFound && OnBoard(move.from) && OnBoard(move.to);
}

// The kind of the piece a move captures (a pawn for en passant).
int CapturedKindOf(const Board88& board, const MoveRecord& move) {
  // The destination of an en-passant capture is empty, so the flag has to be looked at before the
  // board.
  if ((move.flags & kMoveEnPassant) != 0 || board[move.to] == 0) return kPawn;
  return KindOf(board[move.to]);
}

}  // namespace

void AppendWord(std::string& out, const std::string& word) {
  if (word.empty()) return;
  if (!out.empty() && out.back() != ' ' && word.front() != ' ') out += ' ';
  out += word;
}

std::string NumberWord(int n, int form) {
  // Numbers outside 0..255 skip the table and come out as digits: 300 gives "300".
  std::string word = n >= 0 && n <= 255 ? CommentaryText(kRowNumber, n, form) : std::string();
  return word.empty() ? std::to_string(n) : word;
}

std::string OrdinalWord(int n) {
  std::string word = n >= 0 && n <= 255 ? CommentaryText(kRowOrdinal, n, 0) : std::string();
  if (!word.empty()) return word;
  // The sign is dropped before the remainder is taken, which keeps the suffix key within 0..9. For
  // 23 without a word of its own, the digits are followed by suffix entry 3.
  const int last = (n < 0 ? -n : n) % 10;
  return std::to_string(n) + CommentaryText(kRowOrdinalSuffix, last, 0);
}

void ListConnector(int k, int n, bool leadingBlank, int key, std::string& out) {
  // The last item is tested first because it would also meet k >= 2. In a list of three, item 2
  // gets the plain separator and item 3 the separator's other variant, the connector word and a
  // blank; a list of one gets no connector word.
  if (k == n && n > 1) {
    out += n == 2 ? std::string(" ") : CommentaryText(kRowListSeparator, 0, 1);
    out += CommentaryText(kRowListConnector, key, 0);
    out += ' ';
  } else if (k >= 2) {
    out += CommentaryText(kRowListSeparator, 0, 0);
  } else if (leadingBlank) {
    out += ' ';
  }
}

void PieceWords(int piece, int square, const int sideCounts[6], int form, int formCode, bool last,
                std::string& out) {
  const int kind = KindOf(piece);
  // The kind indexes sideCounts, which has six entries, so a larger value has to leave before the
  // array is read.
  if (kind > kPawn) return;
  int row = kRowPiece;
  switch (form) {
    case 1:
      row = kRowPieceForm1;
      break;
    case 2:
      row = ColourOf(piece) == kBlack ? kRowBlackPiece : kRowWhitePiece;
      break;
    case 3:
      row = kRowHangingPiece;
      break;
    case 4:
      row = kRowOwnPiece;
      break;
    default:
      break;
  }
  const int count = sideCounts[kind];
  // Kind 3 with formCode 2 reads key 23. The sentence-final variant goes to the name only when the
  // side has one such piece; with more, the square named after it ends the phrase and takes that
  // variant instead.
  out += CommentaryText(row, kind + 10 * formCode, last && count == 1 ? 2 : 1);
  if (count > 1 && OnBoard(square)) {
    out += ' ';
    out += CommentaryText(kRowOnWord, 0, 1);
    out += ' ';
    out += CommentaryText(kRowSquareWords, square, last ? 2 : 1);
  }
}

void PieceListWords(const Board88& board, std::span<const std::uint8_t> squares, std::string& out) {
  const int n = static_cast<int>(squares.size());
  for (int i = 0; i < n; ++i) {
    const int square = squares[static_cast<std::size_t>(i)];
    if (!OnBoard(square) || board[square] == 0) continue;
    ListConnector(i + 1, n, false, 0, out);
    out += CommentaryText(kRowPiece, KindOf(board[square]), 1);
  }
}

void MaterialList(const int counts[6], int key, bool last, std::string& out) {
  // The kinds to be shown are counted beforehand because ListConnector must know which item is the
  // last. Kinds with a zero count take no position in the list.
  int present = 0;
  for (int kind = 0; kind < 6; ++kind)
    present += counts[kind] != 0;
  int item = 0;
  for (int kind = 0; kind < 6; ++kind) {
    const int count = counts[kind];
    if (count == 0) continue;
    ++item;
    ListConnector(item, present, false, 13, out);
    // For kind 4 the key is 14 when the count is exactly 1, 104 for other counts, and 204 when the
    // item also closes the sentence.
    const int key2 = kind + (count == 1 ? 10 : (last && item == present ? 200 : 100));
    const int shown = count < 0 ? -count : count;
    // The kind is passed as the form of the number word, so the table can word the same number
    // differently for different pieces.
    out += FillRow(CommentaryText(kRowMaterialItem, key, key2), NumberWord(shown, kind));
  }
}

void MoveInWords(const Board88& board, int side, const MoveRecord& move, bool withMate,
                 bool twoForms, std::string& out) {
  if (!UsableMove(move)) return;
  const int form = twoForms && IsQuiet(move) ? 2 : 1;
  std::string words;
  if (IsCastling(move)) {
    AppendWord(words,
               CommentaryText(kRowMoveCastles, (move.flags & kMoveKingCastle) ? 2 : 1, form));
  } else {
    const int kind = KindOf(board[move.from]);
    if (board[move.from] != 0 && kind != kPawn) {
      AppendWord(words, CommentaryText(kRowMovePiece, kind, 1));
      int level = 1;
      // Called only for level; the text it returns is dropped. Level 1 adds nothing to the piece
      // name, 2 adds the origin file, 3 the origin rank and 4 the whole origin square.
      MoveToTextEx(board, move, side, kStyleAlgebraic, level);
      if (level == 2)
        AppendWord(words, CommentaryText(kRowMoveFile, FileOf(move.from), 0));
      else if (level == 3)
        AppendWord(words, CommentaryText(kRowMoveRank, 8 - RowOf(move.from), 0));
      else if (level == 4)
        AppendWord(words, CommentaryText(kRowMoveSquare, move.from, 1));
    } else if (IsCaptureMove(move)) {
      // A capturing pawn is named by the file it comes from, as in exd5, since no piece word was
      // written for it.
      AppendWord(words, CommentaryText(kRowMoveFile, FileOf(move.from), 1));
    }
    if (IsCaptureMove(move)) AppendWord(words, CommentaryText(kRowMoveCapture, 0, 0));
    if (const int promotion = PromotionKind(move); promotion != 0) {
      AppendWord(words, CommentaryText(kRowMoveSquare, move.to, 1));
      AppendWord(words, CommentaryText(kRowMovePiece, promotion, 1));
    } else {
      AppendWord(words, CommentaryText(kRowMoveSquare, move.to, form));
    }
    if ((move.flags & kMoveEnPassant) != 0)
      AppendWord(words, CommentaryText(kRowMoveEnPassant, 0, form));
  }
  AppendCheckWords(move, withMate, form, words);
  // Added without AppendWord, so a blank in front of the move is left to the caller.
  out += words;
}

std::string& MoveWordsByStyle(const Board88& board, int side, const MoveRecord& move, int style,
                              bool withMate, bool twoForms, std::string& out) {
  // Any style number other than the two that name squares, an unknown one included, is worded by
  // MoveInWords.
  if (style != kStyleCoordinate && style != kStyleLongAlgebraic) {
    MoveInWords(board, side, move, withMate, twoForms, out);
    return out;
  }
  if (!UsableMove(move)) return out;
  const int form = twoForms && IsQuiet(move) ? 2 : 1;
  std::string words;
  const int kind = KindOf(board[move.from]);
  if (style == kStyleLongAlgebraic && board[move.from] != 0 && kind != kPawn)
    AppendWord(words, CommentaryText(kRowMovePiece, kind, 1));
  AppendWord(words, CommentaryText(kRowMoveSquare, move.from, 1));
  AppendWord(words, CommentaryText(kRowMoveSquare, move.to, form));
  if (const int promotion = PromotionKind(move); promotion != 0)
    AppendWord(words, CommentaryText(kRowMovePiece, promotion, 1));
  if ((move.flags & kMoveEnPassant) != 0)
    AppendWord(words, CommentaryText(kRowMoveEnPassant, 0, form));
  AppendCheckWords(move, withMate, form, words);
  out += words;
  return out;
}

void MoveInWordsForList(const Board88& board, std::span<const MoveRecord> moves, int index,
                        bool ownSide, bool twoForms, bool withPieceName, std::string& out) {
  // An index outside the list adds nothing, and neither does an unusable move or one that starts
  // on an empty square.
  if (index < 0 || static_cast<std::size_t>(index) >= moves.size()) return;
  const MoveRecord& move = moves[static_cast<std::size_t>(index)];
  if (!UsableMove(move) || board[move.from] == 0) return;
  std::string words;
  if (IsCastling(move)) {
    // The side is named only when the list holds more than one legal castling. With both
    // available, queen-side castling has form 2, and the key becomes 12 when ownSide is false.
    int castlings = 0;
    for (const MoveRecord& other : moves)
      castlings += IsCastling(other) && (other.flags & kMoveIllegal) == 0;
    const int form = castlings <= 1 ? 0 : (move.flags & kMoveKingCastle) ? 1 : 2;
    out += CommentaryText(kRowCastlingWords, form + (ownSide ? 0 : 10), 1);
    return;
  }
  const int kind = KindOf(board[move.from]);
  if (withPieceName) AppendWord(words, CommentaryText(kRowPiece, kind, 1));
  // Asks whether some other legal move in the list, made by a piece of the same kind, passes the
  // given test. The move itself is left out by its index, so other moves of the same piece are
  // still looked at.
  auto sameKindOther = [&](auto&& alike) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
      const MoveRecord& other = moves[i];
      if (static_cast<int>(i) == index || (other.flags & kMoveIllegal) != 0) continue;
      if (!OnBoard(other.from) || KindOf(board[other.from]) != kind) continue;
      if (alike(other)) return true;
    }
    return false;
  };
  auto onSquare = [&](int square, int key2) {
    AppendWord(words, CommentaryText(kRowOnWord, 0, 1));
    AppendWord(words, CommentaryText(kRowSquareWords, square, key2));
  };
  if (IsCaptureMove(move)) {
    const int captured = CapturedKindOf(board, move);
    const int capturedColour = OtherSide(ColourOf(board[move.from]));
    // Another piece of the kind takes the same kind of piece: say which one.
    if (sameKindOther([&](const MoveRecord& o) {
          return o.from != move.from && IsCaptureMove(o) && CapturedKindOf(board, o) == captured;
        }))
      onSquare(move.from, 1);
    // With ownSide the key is the bare kind; otherwise the colour of the captured piece is added,
    // which selects a different entry.
    AppendWord(words,
               CommentaryText(kRowCaptureWords, (ownSide ? 0 : capturedColour) + captured, 1));
    // The same kind of piece can be taken elsewhere: say where.
    if (sameKindOther([&](const MoveRecord& o) {
          return o.to != move.to && IsCaptureMove(o) && CapturedKindOf(board, o) == captured;
        }) ||
        [&] {
          for (const MoveRecord& o : moves) {
            if (o.from == move.from && o.to != move.to && IsCaptureMove(o) &&
                (o.flags & kMoveIllegal) == 0 && CapturedKindOf(board, o) == captured)
              return true;
          }
          return false;
        }())
      onSquare(move.to, 1);
    if ((move.flags & kMoveEnPassant) != 0)
      AppendWord(words, CommentaryText(kRowEnPassantWords, 0, 1));
  } else {
    // The destination is named in any case, so only a rival heading for the same square calls for
    // the origin. With knights on b1 and f3 that can both go to d2, the starting square is added.
    if (sameKindOther([&](const MoveRecord& o) { return o.from != move.from && o.to == move.to; }))
      onSquare(move.from, 1);
    AppendWord(words, CommentaryText(kRowToWord, 0, 0));
    const bool plain = !twoForms || (move.flags & kMovePromotion) != 0;
    // A promotion keeps the plain variant because its own words still follow the square.
    AppendWord(words, CommentaryText(kRowSquareWords, move.to, plain ? 8 : 9));
  }
  if (const int promotion = PromotionKind(move); promotion != 0)
    AppendWord(words, CommentaryText(kRowPromotionWords, promotion, 2));
  out += words;
}

// The counts are cleared first, so the caller may pass an array that was never set. The result has
// the layout PieceWords expects as sideCounts.
void CountKinds(const Board88& board, int colour, int counts[6]) {
  for (int kind = 0; kind < 6; ++kind)
    counts[kind] = 0;
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0 || ColourOf(board[square]) != colour) continue;
    const int kind = KindOf(board[square]);
    if (kind <= kPawn) ++counts[kind];
  }
}

}  // namespace qv
