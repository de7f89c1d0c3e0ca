/*
 * Converts moves and positions between the chess model's forms (MoveRecord, Board88) and the
 * database's compact ones, a 16-bit move word and a PositionRecord, and plays, judges and prints
 * such words. Replay has two routes: FastReplay moves the pieces by the word alone, while
 * DbApplyMove also keeps side, castling rights and en passant, and needs the flags
 * DbMoveClassFlags gives for the position before the move. Legality goes through FindLegalMove,
 * which leaves the chess rules to the model's board. DbMoveText writes a move from its word and
 * flags, without a position.
 */
#include "database/engine/moves.h"

#include <cstring>

#include "game/game_result.h"

namespace qv::db {
namespace {

// Squares of a record are numbered file + 8 * rank from a1 = 0, so e4 is 4 + 8 * 3 = 28. Board88
// numbers them differently; SquareTo88 and SquareFrom88 convert.
constexpr int kA1 = 0, kC1 = 2, kD1 = 3, kE1 = 4, kF1 = 5, kG1 = 6, kH1 = 7;
constexpr int kA8 = 56, kC8 = 58, kD8 = 59, kE8 = 60, kF8 = 61, kG8 = 62, kH8 = 63;

int FileOfSquare(int q) {
  return q & 7;
}
int RankOfSquare(int q) {
  return q >> 3;
}

bool IsWhitePiece(std::uint8_t code) {
  return code >= kWhitePawn && code <= kWhiteKing;
}
bool IsBlackPiece(std::uint8_t code) {
  return code >= kBlackPawn && code <= kBlackKing;
}
// The kind of a piece code without its colour: 1 pawn .. 6 king, 0 none.
int KindCode(std::uint8_t code) {
  // White codes lie 8 above the black ones: a white rook, 12, gives 4, the same as a black rook.
  if (IsWhitePiece(code)) return code - 8;
  if (IsBlackPiece(code)) return code;
  return 0;
}
constexpr int kPawnCode = 1, kKnightCode = 2, kBishopCode = 3, kRookCode = 4, kQueenCode = 5,
              kKingCode = 6;

// The piece a promotion makes, by bits 14-15 (0 queen, 1 rook, 2 bishop, 3 knight).
std::uint8_t PromotedPiece(int promotion, bool white) {
  static constexpr std::uint8_t kBlackPieces[4] = {kBlackQueen, kBlackRook, kBlackBishop,
                                                   kBlackKnight};
  return std::uint8_t(kBlackPieces[promotion & 3] + (white ? 8 : 0));
}

// Returns how many pieces left the board (a capture, en passant, or a piece
// that a bad castling of damaged moves wrote over).
int FastReplay(PositionRecord& r, std::uint16_t word, bool white) {
  // The word is taken as it stands, with no test of legality. Side, castling rights and en passant
  // square of r are not touched, so a caller that needs them must use DbApplyMove.
  const int from = MoveFrom(word);
  const int to = MoveTo(word);
  int taken = 0;
  std::uint8_t piece = r.squares[from];
  const std::uint8_t pawn = white ? kWhitePawn : kBlackPawn;
  if (piece == pawn) {
    // The rank alone decides: a pawn leaving its seventh rank is replaced whatever the word holds,
    // and promotion bits of 0 make a queen.
    if (RankOfSquare(from) == (white ? 6 : 1)) {
      piece = PromotedPiece(MovePromotion(word), white);
    } else if (FileOfSquare(from) != FileOfSquare(to) && r.squares[to] == kEmpty) {
      // En passant: the pawn beside the from-square, on the to-file.
      std::uint8_t& beside = r.squares[from - FileOfSquare(from) + FileOfSquare(to)];
      // White's e5 (36) taking on d6 (43) clears 36 - 4 + 3 = 35, which is d5. It is counted here
      // because the target square is empty, so the count below adds nothing.
      taken += beside != kEmpty ? 1 : 0;
      beside = kEmpty;
    }
  }
  // A word whose two squares are equal keeps its piece: emptying from after the write would erase
  // it.
  if (from != to) {
    taken += r.squares[to] != kEmpty ? 1 : 0;
    r.squares[to] = piece;
    r.squares[from] = kEmpty;
  } else {
    r.squares[to] = piece;
  }
  const std::uint8_t king = white ? kWhiteKing : kBlackKing;
  const int home = white ? kE1 : kE8;
  // The word has no castling mark. A king going from its home square to the g or c file can only
  // be castling, as its other moves span one file. For White's g1 the rook goes from 7 to 5.
  if (piece == king && from == home) {
    const int base = white ? 0 : 56;
    if (to == base + 6) {
      taken += r.squares[base + 5] != kEmpty ? 1 : 0;
      r.squares[base + 5] = r.squares[base + 7];
      r.squares[base + 7] = kEmpty;
    } else if (to == base + 2) {
      taken += r.squares[base + 3] != kEmpty ? 1 : 0;
      r.squares[base + 3] = r.squares[base + 0];
      r.squares[base + 0] = kEmpty;
    }
  }
  return taken;
}

// Squares a piece of the kind reaches from a square by plain piece rules:
// jumps, rays stopped at the first piece, captures of the other colour only.
bool Reaches(const PositionRecord& r, int from, int to, int kind, bool white) {
  // Expects a kind from knight to queen. The tests below let a bishop, rook or queen through only
  // along a line of its own, and the walk at the end relies on that to arrive at the target.
  const int df = FileOfSquare(to) - FileOfSquare(from);
  const int dr = RankOfSquare(to) - RankOfSquare(from);
  if (df == 0 && dr == 0) return false;
  const std::uint8_t target = r.squares[to];
  if (target != kEmpty && IsWhitePiece(target) == white) return false;
  const int adf = df < 0 ? -df : df;
  const int adr = dr < 0 ? -dr : dr;
  if (kind == kKnightCode) return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
  const bool straight = df == 0 || dr == 0;
  const bool diagonal = adf == adr;
  if (kind == kBishopCode && !diagonal) return false;
  if (kind == kRookCode && !straight) return false;
  if (kind == kQueenCode && !straight && !diagonal) return false;
  const int sf = df > 0 ? 1 : (df < 0 ? -1 : 0);
  const int sr = dr > 0 ? 1 : (dr < 0 ? -1 : 0);
  // The walk starts one step past from and stops before to, so neither end counts as a blocker: a1
  // to c3 tests only b2, square 1 + 8 = 9.
  int f = FileOfSquare(from) + sf, rk = RankOfSquare(from) + sr;
  while (f != FileOfSquare(to) || rk != RankOfSquare(to)) {
    if (r.squares[f + 8 * rk] != kEmpty) return false;
    f += sf;
    rk += sr;
  }
  return true;
}

}  // namespace

std::uint16_t DbEncodeMove(const MoveRecord& move) {
  int promotion = 0;
  if (move.flags & kMovePromotion) {
    const int kind = move.flags & kPromotionKindMask;
    // The model's kinds 1 to 4 become 0 to 3, and a kind outside that range is written as 0, a
    // queen. FindLegalMove undoes this by adding 1.
    promotion = (kind >= 1 && kind <= 4) ? kind - 1 : 0;
  }
  // A square off the board is written as 0, which is a1, so the word itself does not show that the
  // square was missing.
  const int from = OnBoard(move.from) ? SquareFrom88(move.from) : 0;
  const int to = OnBoard(move.to) ? SquareFrom88(move.to) : 0;
  return MakeMoveWord(from, to, promotion);
}

// The side to move is not written here: record.side stays as the caller set it.
void DbEncodePosition(const Board88& board, PositionRecord& record) {
  for (int q = 0; q < 64; ++q) {
    const int piece = board[SquareTo88(q)];
    const int colour = ColourOf(piece);
    const int kind = KindOf(piece);
    std::uint8_t code = kEmpty;
    if (piece != 0 && kind <= kPawn) {
      // The model counts kinds down from the king, 0, to the pawn, 5. A white king becomes 14 - 0
      // = 14 and a black pawn 6 - 5 = 1; DbDecodePosition reverses it with the same subtraction.
      if (colour == kWhite) code = std::uint8_t(14 - kind);
      if (colour == kBlack) code = std::uint8_t(6 - kind);
    }
    record.squares[q] = code;
  }
  const std::uint8_t castling = board[kCastlingIndex];
  record.whiteQueenSide = (castling & kWhiteQueenSide) ? 1 : 0;
  record.whiteKingSide = (castling & kWhiteKingSide) ? 1 : 0;
  record.blackQueenSide = (castling & kBlackQueenSide) ? 1 : 0;
  record.blackKingSide = (castling & kBlackKingSide) ? 1 : 0;
  // This is the square of the pawn that has just made a double step, not the square it passed
  // over; DbApplyMove stores the same one.
  const int ep = board[kDoubleStepIndex];
  record.enPassant = OnBoard(ep) ? std::uint8_t(SquareFrom88(ep)) : kNoEnPassant;
}

void DbDecodePosition(Board88& board, const PositionRecord& record) {
  // The clearing has to come first. The king and double-step cells then get kNoSquare, which stays
  // there when the record has no such king or no en passant pawn. With several kings of one
  // colour, the one on the highest square is recorded.
  std::memset(board.sq, 0, sizeof board.sq);
  board[kWhiteKingIndex] = kNoSquare;
  board[kBlackKingIndex] = kNoSquare;
  board[kDoubleStepIndex] = kNoSquare;
  for (int q = 0; q < 64; ++q) {
    const std::uint8_t code = record.squares[q];
    const int s = SquareTo88(q);
    if (IsWhitePiece(code)) {
      board[s] = std::uint8_t(kWhite | (14 - code));
      if (code == kWhiteKing) board[kWhiteKingIndex] = std::uint8_t(s);
    } else if (IsBlackPiece(code)) {
      board[s] = std::uint8_t(kBlack | (6 - code));
      if (code == kBlackKing) board[kBlackKingIndex] = std::uint8_t(s);
    }
  }
  std::uint8_t castling = 0;
  if (record.whiteQueenSide) castling |= kWhiteQueenSide;
  if (record.whiteKingSide) castling |= kWhiteKingSide;
  if (record.blackQueenSide) castling |= kBlackQueenSide;
  if (record.blackKingSide) castling |= kBlackKingSide;
  board[kCastlingIndex] = castling;
  if (record.enPassant < 64) board[kDoubleStepIndex] = std::uint8_t(SquareTo88(record.enPassant));
}

PositionRecord DbInitialPosition() {
  return InitialPositionRecord();
}

bool DbIsInitialPosition(const PositionRecord& record) {
  return record == InitialPositionRecord();
}

bool DbIsInitialBoard(const Board88& board) {
  Board88 initial;
  SetInitialPosition(initial);
  for (int s = 0; s < 128; ++s) {
    // Only real squares are compared here; the castling, double-step and king cells are tested by
    // themselves below.
    if (OnBoard(s) && board[s] != initial[s]) return false;
  }
  return board[kCastlingIndex] == 15 && board[kDoubleStepIndex] == kNoSquare &&
         board[kWhiteKingIndex] == kSquareE1 && board[kBlackKingIndex] == kSquareE8;
}

void DbPlayWhiteMove(PositionRecord& record, std::uint16_t word) {
  FastReplay(record, word, true);
}

void DbPlayBlackMove(PositionRecord& record, std::uint16_t word) {
  FastReplay(record, word, false);
}

// The returned count lets a replay keep its number of pieces without going over the board again,
// as FindKeyPath does after each ply.
int DbPlayMoveCounting(PositionRecord& record, std::uint16_t word, bool white) {
  return FastReplay(record, word, white);
}

void DbApplyMove(PositionRecord& r, std::uint16_t word, std::uint8_t flags) {
  const int from = MoveFrom(word);
  const int to = MoveTo(word);
  // Both ends of the move are tested because a rook captured at home ends the right as surely as
  // one that leaves: a capture on h8 (63) clears blackKingSide.
  for (int q : {from, to}) {
    if (q == kA8 || q == kE8) r.blackQueenSide = 0;
    if (q == kH8 || q == kE8) r.blackKingSide = 0;
    if (q == kA1 || q == kE1) r.whiteQueenSide = 0;
    if (q == kH1 || q == kE1) r.whiteKingSide = 0;
  }
  std::uint8_t piece = r.squares[from];
  // Read before the squares change, and used only to colour a promoted piece. With an empty
  // from-square the side to move decides.
  const bool white = IsWhitePiece(piece) || (piece == kEmpty && r.side == 1);
  r.squares[from] = kEmpty;
  r.squares[to] = piece;
  // Cleared on every move, so the chance to take en passant lasts for one reply. A double step
  // then sets it whether or not an enemy pawn stands ready to use it.
  r.enPassant = kNoEnPassant;
  const int cls = flags & kFlagClassMask;
  const int ranks = RankOfSquare(to) - RankOfSquare(from);
  if (cls == kClassPawn && (ranks == 2 || ranks == -2)) r.enPassant = std::uint8_t(to);
  if (cls == kClassEnPassant) r.squares[from - FileOfSquare(from) + FileOfSquare(to)] = kEmpty;
  if (cls == kClassPromotion) r.squares[to] = PromotedPiece(MovePromotion(word), white);
  // For a king the two origin flags mean castling: from-file is king side, from-rank queen side.
  // White's rook goes from 6 + 1 = 7 to 4 + 1 = 5, or from 2 - 2 = 0 to 4 - 1 = 3. The bounds keep
  // a damaged word from indexing outside the 64 squares.
  if (cls == kClassKing && (flags & kFlagFromFile) && to + 1 < 64 && from + 1 < 64) {
    r.squares[from + 1] = r.squares[to + 1];
    r.squares[to + 1] = kEmpty;
  } else if (cls == kClassKing && (flags & kFlagFromRank) && to >= 2 && from >= 1) {
    r.squares[from - 1] = r.squares[to - 2];
    r.squares[to - 2] = kEmpty;
  }
  r.side = r.side == 1 ? 0 : 1;
}

std::uint8_t DbMoveClassFlags(const PositionRecord& record, std::uint16_t word) {
  const int from = MoveFrom(word);
  const int to = MoveTo(word);
  const std::uint8_t piece = record.squares[from];
  const int kind = KindCode(piece);
  if (kind == 0) return 0;
  const bool white = IsWhitePiece(piece);
  std::uint8_t flags = 0;
  switch (kind) {
    case kPawnCode:
      flags = RankOfSquare(from) == (white ? 6 : 1) ? kClassPromotion : kClassPawn;
      if (flags == kClassPawn && FileOfSquare(from) != FileOfSquare(to) &&
          record.squares[to] == kEmpty)
        flags = kClassEnPassant | kFlagCapture;
      break;
    case kKnightCode:
      flags = kClassKnight;
      break;
    case kBishopCode:
      flags = kClassBishop;
      break;
    case kRookCode:
      flags = kClassRook;
      break;
    case kQueenCode:
      flags = kClassQueen;
      break;
    default:
      flags = kClassKing;
      // Only the king's two squares are looked at, not the castling rights or the rook; whether
      // the castling is allowed is for FindLegalMove to say.
      if ((white && from == kE1 && to == kG1) || (!white && from == kE8 && to == kG8))
        flags |= kFlagFromFile;
      if ((white && from == kE1 && to == kC1) || (!white && from == kE8 && to == kC8))
        flags |= kFlagFromRank;
      break;
  }
  if (record.squares[to] != kEmpty) {
    flags |= kFlagCapture;
    // Only a plain pawn gets the from-file flag with a capture; a capturing promotion does not.
    // DbMoveText writes the file of a pawn without asking for this flag.
    if ((flags & kFlagClassMask) == kClassPawn) flags |= kFlagFromFile;
  }
  if (kind >= kKnightCode && kind <= kQueenCode) {
    // Another piece of the kind that reaches the square, pinned or not, makes
    // the text show where the mover came from.
    for (int rank = 7; rank >= 0; --rank) {
      for (int file = 0; file < 8; ++file) {
        const int q = file + 8 * rank;
        if (q == from || record.squares[q] != piece) continue;
        if (!Reaches(record, q, to, kind, white)) continue;
        // A rival on the mover's own file can be told apart only by rank, any other by file: with
        // rooks on a1 and a5, Ra1-a3 gets the rank; with knights on b1 and f3, Nb1-d2 gets the
        // file.
        flags |= FileOfSquare(q) == FileOfSquare(from) ? kFlagFromRank : kFlagFromFile;
        // The break leaves only the inner loop; this ends the outer one too, so the first rival
        // met picks the mark.
        rank = -1;
        break;
      }
    }
  }
  return flags;
}

std::uint8_t DbMoveFlags(const PositionRecord& record, std::uint16_t word) {
  std::uint8_t flags = DbMoveClassFlags(record, word);
  const std::uint8_t piece = record.squares[MoveFrom(word)];
  if (KindCode(piece) == 0) return 0;
  const bool white = IsWhitePiece(piece);
  PositionRecord after = record;
  // The side follows the moving piece, not record.side, so that DbApplyMove passes the turn to the
  // opponent in any case.
  after.side = white ? 1 : 0;
  DbApplyMove(after, word, flags);
  Board88 board;
  DbDecodePosition(board, after);
  const int side = white ? kBlack : kWhite;
  // Whether any reply exists is all the marks need: a full list would also
  // look for mate after every reply, which grows with the square of the moves
  // on a crowded board.
  if (HasAnyLegalMove(board, side)) {
    if (CountCheckingPieces(board, side) > 0) flags |= kFlagCheck;
  } else {
    flags |= IsInCheck(board, side) ? kFlagMate : kFlagStalemate;
  }
  return flags;
}

// The letters are read by position: 0 to 3 knight, bishop, rook and queen, 4 king, 5 and 6
// castling, 7 capture, 8 check, 10 mate, 12 stalemate, 14 and 15 the en passant ending.
std::string DbMoveText(std::uint16_t word, std::uint8_t flags, const char* letters) {
  // Letters a caller's shorter string lacks come from the database's own.
  const std::size_t given = letters ? std::strlen(letters) : 0;
  auto letter = [&](int i) -> char {
    const char c = std::size_t(i) < given ? letters[i] : kDatabaseLetters[i];
    return c;
  };
  auto put = [](std::string& s, char c) {
    // A blank or zero letter drops its sign from the text, which lets a letter set do without,
    // say, a capture sign.
    if (c != ' ' && c != '\0') s += c;
  };
  const int from = MoveFrom(word);
  const int to = MoveTo(word);
  const char d = char('a' + FileOfSquare(to));
  const char e = char('a' + FileOfSquare(from));
  const int cls = flags & kFlagClassMask;
  const bool capture = (flags & kFlagCapture) != 0 || cls == kClassEnPassant;
  const bool castling = cls == kClassKing && (flags & (kFlagFromFile | kFlagFromRank)) != 0;
  std::string text;
  if (cls <= kClassQueen) {
    // For these classes the class value is itself the index of the piece's letter.
    put(text, letter(cls));
    if (flags & kFlagFromFile) text += e;
    if (flags & kFlagFromRank) text += char('1' + RankOfSquare(from));
  } else if (cls == kClassKing) {
    if (flags & kFlagFromFile) {
      for (int i : {5, 6, 5})
        put(text, letter(i));
    } else if (flags & kFlagFromRank) {
      for (int i : {5, 6, 5, 6, 5})
        put(text, letter(i));
    } else {
      put(text, letter(4));
      if (!capture) text += d;
    }
  } else if (cls == kClassPawn || cls == kClassPromotion) {
    text += e;
  } else {
    text += e;  // en passant
  }
  if (!castling) {
    if (capture) put(text, letter(7));
    // A pawn, or a king that takes nothing, has its file in the text by now. A push e2-e4 thus
    // gives e and 4, while e4 taking d5 gives e, the capture letter, d and 5.
    if (capture || cls <= kClassQueen) text += d;
    text += char('1' + RankOfSquare(to));
  }
  if (cls == kClassPromotion) {
    static constexpr int kPromotionLetter[4] = {3, 2, 1, 0};  // queen, rook, bishop, knight
    put(text, letter(kPromotionLetter[MovePromotion(word)]));
  }
  const int end = flags & kFlagEndMask;
  // The order of the endings is fixed: the check sign stands before the en passant letters, the
  // mate and stalemate signs after them.
  if (end == kFlagCheck) put(text, letter(8));
  if (cls == kClassEnPassant) {
    put(text, letter(14));
    put(text, letter(15));
  }
  if (end == kFlagMate) put(text, letter(10));
  if (end == kFlagStalemate) put(text, letter(12));
  return text;
}

std::string DbMoveCoordText(std::uint16_t word) {
  const int from = MoveFrom(word);
  const int to = MoveTo(word);
  std::string text{char('a' + FileOfSquare(from)), char('1' + RankOfSquare(from)),
                   char('a' + FileOfSquare(to)), char('1' + RankOfSquare(to))};
  static constexpr char kLetters[4] = {0, 'R', 'B', 'N'};
  // A queen promotion adds no letter, so e7-e8 reads "e7e8" for a queen and "e7e8R" for a rook.
  if (MovePromotion(word) != 0) text += kLetters[MovePromotion(word)];
  return text;
}

std::uint16_t DbFlagsToMoveFlags(std::uint8_t flags, int promotionKind) {
  std::uint16_t out = 0;
  const int cls = flags & kFlagClassMask;
  if (cls == kClassEnPassant) out |= kMoveEnPassant;
  if (flags & kFlagCapture) out |= kMoveCapture;
  // promotionKind is the model's kind, from 1 for a queen, and not the word's bits, which start at
  // 0: a rook is 2 here and 1 in the word.
  if (cls == kClassPromotion) out |= std::uint16_t(kMovePromotion | (promotionKind & 7));
  if (cls == kClassKing) {
    // The two flags are compared as a pair, so a king move that carries both is marked as neither
    // castling.
    const int side = flags & (kFlagFromFile | kFlagFromRank);
    if (side == kFlagFromFile) out |= kMoveKingCastle;
    if (side == kFlagFromRank) out |= kMoveQueenCastle;
  }
  const int end = flags & kFlagEndMask;
  if (end == kFlagCheck) out |= kMoveCheck;
  // In the model's flags mate includes check, so both are set. Stalemate sets nothing here.
  if (end == kFlagMate) out |= kMoveCheck | kMoveMate;
  return out;
}

namespace {

// The model's record of the move among the legal moves where it stands, or
// null when it is not one of them.
// The chess model's move of the word where it stands, null when it is not a
// legal one. Only the moving piece's moves are generated and the move is
// made once: an attack test on the mover's king says whether it is legal;
// with marks it gets the check and mate flags the full legal list would give
// it (a test of the other king, a reply search only after a check).
const MoveRecord* FindLegalMove(const PositionRecord& position, const Board88* decoded,
                                std::uint16_t word, bool marks, bool afterLegalMove = false) {
  const std::uint8_t piece = position.squares[MoveFrom(word)];
  if (!IsWhitePiece(piece) && !IsBlackPiece(piece)) return nullptr;
  const int side = IsWhitePiece(piece) ? kWhite : kBlack;
  // The piece has to belong to the side to move, where 1 is White and any other value Black;
  // record.side must therefore be right before the call.
  if ((side == kWhite) != (position.side == 1)) return nullptr;
  Board88 own;
  // A caller that has the board at hand saves this decoding, but its board must show the same
  // position: the piece comes from the record, the moves from the board.
  if (decoded == nullptr) DbDecodePosition(own, position);
  const Board88& board = decoded != nullptr ? *decoded : own;
  // The result points into this list, which the next call on the same thread fills again. Callers
  // must copy the record if they want to keep it.
  thread_local MoveList list;
  const int from = SquareTo88(MoveFrom(word));
  const int to = SquareTo88(MoveTo(word));
  GeneratePieceMoves(board, list, from, side);
  for (MoveRecord& m : list) {
    if (m.to != to) continue;
    const bool promotion = (m.flags & kMovePromotion) != 0;
    // Promotion bits on a move that does not promote make the word illegal; they are not ignored.
    if (!promotion && MovePromotion(word) != 0) return nullptr;
    // A pawn reaching the last rank has one record per piece on the same square. Word bits 0 to 3
    // match kinds 1 to 4, so bits of 2 pick kind 3, the bishop.
    if (promotion && (m.flags & kPromotionKindMask) != MovePromotion(word) + 1) continue;
    // The move is made on copies, so neither the caller's board nor the record to be returned is
    // changed by the trial.
    Board88 after = board;
    MoveRecord made = m;
    MakeMove(made, after);
    if (IsInCheck(after, side)) return nullptr;
    const int other = OtherSide(side);
    constexpr std::uint16_t kSpecial =
        kMoveEnPassant | kMoveQueenCastle | kMoveKingCastle | kMovePromotion;
    if (!marks) return &m;
    // The shorter test is used only when the caller vouches for the move before this one.
    // Castling, en passant and promotion always get the full test, because they move or remove a
    // second piece or change what the mover is.
    const bool check = afterLegalMove && (m.flags & kSpecial) == 0
                           ? PlainMoveGivesCheck(after, from, to, other)
                           : IsInCheck(after, other);
    if (check) {
      m.flags |= kMoveCheck;
      if (!HasAnyLegalMove(after, other)) m.flags |= kMoveMate;
    }
    return &m;
  }
  return nullptr;
}

}  // namespace

bool DbIsLegalMove(const PositionRecord& position, std::uint16_t word) {
  return FindLegalMove(position, nullptr, word, false) != nullptr;
}

// This form decodes the board afresh and hands out no model record; a caller walking through a
// game can pass its own board to the form below.
bool DbLegalMoveFlags(const PositionRecord& position, std::uint16_t word, bool last,
                      std::uint8_t& flags) {
  return DbLegalMoveFlags(position, nullptr, word, last, flags, nullptr);
}

bool DbLegalMoveFlags(const PositionRecord& position, const Board88* board, std::uint16_t word,
                      bool last, std::uint8_t& flags, MoveRecord* model, bool afterLegalMove) {
  // Marks are left out for the last move, since DbMoveFlags then works out check, mate and
  // stalemate by itself. On false neither flags nor model is written.
  const MoveRecord* move = FindLegalMove(position, board, word, !last, afterLegalMove);
  if (move == nullptr) return false;
  if (model != nullptr) *model = *move;
  // Stalemate shows only in the position after the move; before the last
  // move the game goes on, so there is none to look for.
  if (last) {
    flags = DbMoveFlags(position, word);
    return true;
  }
  // Must be taken from the position before the move, as the capture and origin marks depend on
  // where the pieces still stand.
  flags = DbMoveClassFlags(position, word);
  if (move->flags & kMoveMate)
    flags |= kFlagMate;
  else if (move->flags & kMoveCheck)
    flags |= kFlagCheck;
  return true;
}

std::size_t DbLegalMoveCount(const PositionRecord& start, const std::vector<std::uint16_t>& moves) {
  PositionRecord running = start;
  std::size_t legal = 0;
  for (const std::uint16_t word : moves) {
    // The count stops at the first illegal move, so it is also that move's index: if the 11th of
    // 40 moves is illegal, the result is 10. DbApplyMove keeps side, castling and en passant in
    // running, which the next legality test depends on.
    if (!DbIsLegalMove(running, word)) break;
    DbApplyMove(running, word, DbMoveClassFlags(running, word));
    ++legal;
  }
  return legal;
}

bool DbPositionIsValid(const PositionRecord& record) {
  Board88 board;
  DbDecodePosition(board, record);
  if (MaterialCensus(board) != 0) return false;
  if (record.side == 1 && IsInCheck(board, kBlack)) return false;
  return true;
}

}  // namespace qv::db
