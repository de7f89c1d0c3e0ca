/*
 * Turns a move word into text in three forms. The long form and standard notation read the board
 * the move is made from for the piece letter and the capture mark, and play the move on a copy to
 * learn whether it gives check. The dotted form works from the move word alone, so it shows
 * neither piece, capture nor check.
 */
#include "drills/tablebase/ccc_move_text.h"

namespace qv::tb {

namespace {

// Indexed by piece kind, for movers and promotions alike; a pawn is kind 0 and gives the blank.
constexpr char kLetters[] = " NBRQKXX";

bool GivesCheck(CccMove move, const CccPosition& position) {
  CccPosition after;
  // Making the move passes the turn, so CccInCheck then looks at the opponent's king; a move that
  // does not fit raises TablebaseFailure here.
  CccMakeMove(position, move, after);
  return CccInCheck(after) != 0;
}

bool IsCapture(CccMove move, const CccPosition& position) {
  // The target square of an en-passant capture is empty, so the flag has to be tested as well.
  return (move & kCccEnPassant) || position.board[CccCell(CccTo(move))] != kCccEmpty;
}

// Castling towards the a-file is the long one.
bool IsLongCastling(CccMove move) {
  return CccFileOf(CccTo(move)) == 2;
}

}  // namespace

std::string CccMoveLongText(CccMove move, const CccPosition& position) {
  if (move == kCccNullMove) return "X00X00XX";
  const char check = GivesCheck(move, position) ? '+' : ' ';
  if (move & kCccCastling) {
    std::string text = IsLongCastling(move) ? " 0-0-0" : "  0-0 ";
    return text + check + ' ';
  }
  std::string text(1, kLetters[CccKindOf(position.board[CccCell(CccFrom(move))])]);
  text += CccSquareName(CccFrom(move));
  text += IsCapture(move, position) ? 'x' : '-';
  text += CccSquareName(CccTo(move));
  if (const int kind = CccPromotionKind(move); kind != 0) {
    text += kLetters[kind];
    text += check;
  } else {
    text += check;
    text += ' ';
  }
  return text;
}

std::string CccMoveSan(CccMove move, const CccPosition& position) {
  if (move == kCccNullMove) return "...";
  // Made first: it also refuses a move that does not fit the position
  // before any of its squares is looked at.
  const bool check = GivesCheck(move, position);
  std::string text;
  const int from = CccFrom(move);
  const int to = CccTo(move);
  if (move & kCccCastling) {
    text = IsLongCastling(move) ? "0-0-0" : "0-0";
  } else {
    const std::uint8_t mover = position.board[CccCell(from)];
    const int kind = CccKindOf(mover);
    const bool capture = IsCapture(move, position);
    const std::string target = CccSquareName(to);
    if (kind == kCccPawn) {
      if (capture) text = CccSquareName(from).substr(0, 1) + "x";
      text += target;
      if (const int promotion = CccPromotionKind(move); promotion != 0) text += kLetters[promotion];
    } else {
      text = kLetters[kind];
      // Another piece of the same kind and colour that can also go there.
      CccMoveList moves;
      // The generator lists legal moves only, so a pinned piece that cannot go there forces no
      // extra letter.
      const int n = CccGenerateMoves(position, moves);
      bool rival = false;
      bool sameFile = false;
      bool sameRank = false;
      for (int i = 0; i < n; ++i) {
        const int other = CccFrom(moves[static_cast<std::size_t>(i)]);
        if (CccTo(moves[static_cast<std::size_t>(i)]) != to || other == from ||
            position.board[CccCell(other)] != mover)
          continue;
        rival = true;
        sameFile = sameFile || CccFileOf(other) == CccFileOf(from);
        sameRank = sameRank || CccRankOf(other) == CccRankOf(from);
      }
      // The file is enough unless a rival shares it: knights on b1 and f3 give "Nbd2", on f1 and
      // f3 "N1d2". With one rival on the file and another on the rank, both are written.
      if (rival && (!sameFile || sameRank)) text += CccSquareName(from)[0];
      if (rival && sameFile) text += CccSquareName(from)[1];
      if (capture) text += 'x';
      text += target;
    }
  }
  if (check) text += '+';
  return text;
}

std::string CccMoveDotText(CccMove move) {
  if (move == kCccNullMove) return "X00X00X";
  const char separator = (move & kCccCastling) ? ':' : (move & kCccEnPassant) ? '%' : '.';
  const int kind = CccPromotionKind(move);
  // A kind of 0 becomes a blank, which keeps the text at seven characters.
  return " " + CccSquareName(CccFrom(move)) + separator + CccSquareName(CccTo(move)) +
         (kind != 0 ? " nbrqkxx"[kind] : ' ');
}

}  // namespace qv::tb
