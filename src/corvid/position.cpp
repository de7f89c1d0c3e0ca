/*
 * Holds the board of a game twice, as bitboards and as a square array, and plays moves on it
 * forwards and backwards. MakeMove and UnmakeMove change men only through AddPiece, DelPiece and
 * MovePiece, which keep both views and the hash key in step. Generation is pseudo-legal; MakeMove
 * tests the mover's king afterwards and takes the move back itself if it is attacked. Successful
 * moves and null moves share one undo stack, so they must be unmade in reverse order, each by its
 * own counterpart. The attack tables and hash numbers are shared by all positions and only read
 * once InitTables has built them.
 */
#include "corvid/position.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <sstream>

namespace corvid {

namespace detail {
// Visible outside, unlike the tables below, because the inline ray lookups in the header read it.
Bitboard gRays[8][64];
}  // namespace detail
using detail::gRays;

namespace {

Bitboard gKnight[64];
Bitboard gKing[64];
Bitboard gPawn[2][64];
Bitboard gBetween[64][64];
uint64_t gZobPiece[12][64];
uint64_t gZobCastle[16];
// One number per file is enough, as the target's rank follows from the side to move.
uint64_t gZobEp[8];
uint64_t gZobSide;

// Directions run clockwise from north. RayAttack tells from the index whether the nearest blocker
// is the lowest or the highest bit, so the order cannot change here alone.
const int kDirFile[8] = {0, 1, 1, 1, 0, -1, -1, -1};
const int kDirRank[8] = {1, 1, 0, -1, -1, -1, 0, 1};

// The state advances by an odd constant and the mixing works on a copy of it. Unsigned wrap-around
// is part of the method.
uint64_t SplitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

bool InBoard(int f, int r) {
  return f >= 0 && f < 8 && r >= 0 && r < 8;
}

// Steps are tested as file and rank, not as square offsets, so nothing wraps round the board's
// edge: a knight on h1 gets only f2 and g3.
void BuildTables() {
  for (int sq = 0; sq < 64; ++sq) {
    int f = FileOf(sq), r = RankOf(sq);
    const int kn[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    gKnight[sq] = gKing[sq] = 0;
    for (auto& d : kn)
      if (InBoard(f + d[0], r + d[1])) gKnight[sq] |= Bit((r + d[1]) * 8 + f + d[0]);
    for (int d = 0; d < 8; ++d) {
      if (InBoard(f + kDirFile[d], r + kDirRank[d]))
        gKing[sq] |= Bit((r + kDirRank[d]) * 8 + f + kDirFile[d]);
      gRays[d][sq] = 0;
      for (int ff = f + kDirFile[d], rr = r + kDirRank[d]; InBoard(ff, rr);
           ff += kDirFile[d], rr += kDirRank[d])
        gRays[d][sq] |= Bit(rr * 8 + ff);
    }
    gPawn[0][sq] = gPawn[1][sq] = 0;
    // From e4 (28) a white pawn hits d5 (35) and f5 (37). On the last rank the set stays empty.
    if (r < 7) {
      if (f > 0) gPawn[0][sq] |= Bit(sq + 7);
      if (f < 7) gPawn[0][sq] |= Bit(sq + 9);
    }
    if (r > 0) {
      if (f > 0) gPawn[1][sq] |= Bit(sq - 9);
      if (f < 7) gPawn[1][sq] |= Bit(sq - 7);
    }
  }
  for (int a = 0; a < 64; ++a)
    for (int b = 0; b < 64; ++b) {
      // The ray from a, less the ray going on beyond b and b itself: a1 to d4 leaves b2 and c3.
      // Squares that share no line keep an empty mask.
      gBetween[a][b] = 0;
      for (int d = 0; d < 8; ++d)
        if (gRays[d][a] & Bit(b)) gBetween[a][b] = gRays[d][a] & ~gRays[d][b] & ~Bit(b);
    }
  // The fixed seed gives the same keys in every run. The order of the loops matters too, since
  // each number depends on how many were drawn before it.
  uint64_t seed = 0x5EED0C0121D5ULL;
  for (auto& p : gZobPiece)
    for (auto& z : p)
      z = SplitMix(seed);
  for (auto& z : gZobCastle)
    z = SplitMix(seed);
  for (auto& z : gZobEp)
    z = SplitMix(seed);
  gZobSide = SplitMix(seed);
}

// The castling rights that survive a move touching this square. MakeMove applies it to both ends
// of a move, so a rook captured at home loses its right as well: a rook going from a1 to a8 leaves
// 13 & 7 = 5, the two short castlings.
int CastleMask(int sq) {
  switch (sq) {
    case 0:
      return 15 & ~2;
    case 4:
      return 15 & ~3;
    case 7:
      return 15 & ~1;
    case 56:
      return 15 & ~8;
    case 60:
      return 15 & ~12;
    case 63:
      return 15 & ~4;
    default:
      return 15;
  }
}

// Exchange values for See, by piece type. The king's outweighs all that could be won, so a king
// stepping onto an attacked square shows as a heavy loss.
const int kSeeValue[6] = {100, 320, 330, 500, 950, 20000};

constexpr int kMaxMoveCounter = 1000000;

}  // namespace

// Threads that arrive while the tables are being built wait until they are complete. The lookups
// below make no such test and would read zeros if called first.
void InitTables() {
  static std::once_flag once;
  std::call_once(once, BuildTables);
}

Bitboard KnightAttacks(int sq) {
  return gKnight[sq];
}
Bitboard KingAttacks(int sq) {
  return gKing[sq];
}
Bitboard PawnAttacks(int color, int sq) {
  return gPawn[color][sq];
}
Bitboard BetweenMask(int a, int b) {
  return gBetween[a][b];
}

std::string MoveToText(Move m) {
  if (m == kNoMove) return "0000";
  std::string s;
  s += char('a' + FileOf(FromSq(m)));
  s += char('1' + RankOf(FromSq(m)));
  s += char('a' + FileOf(ToSq(m)));
  s += char('1' + RankOf(ToSq(m)));
  // The piece type indexes the letters, so type 4 adds q, as in e7e8q. Type 0 can mean no
  // promotion because nothing promotes to a pawn.
  if (PromoOf(m)) s += "pnbrqk"[PromoOf(m)];
  return s;
}

Position::Position() {
  InitTables();
  SetStart();
}

void Position::Clear() {
  std::memset(pieces_, 0, sizeof(pieces_));
  occ_[0] = occ_[1] = 0;
  for (int& p : board_)
    p = kNoPiece;
  stm_ = kWhite;
  castle_ = 0;
  ep_ = -1;
  halfmove_ = 0;
  fullmove_ = 1;
  history_.clear();
  keys_.clear();
  ComputeKey();
}

void Position::SetStart() {
  SetFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
}

// The square must be empty, or the old man's bit and hash number would stay behind.
void Position::AddPiece(int piece, int sq) {
  board_[sq] = piece;
  pieces_[ColorOf(piece)][TypeOf(piece)] |= Bit(sq);
  occ_[ColorOf(piece)] |= Bit(sq);
  key_ ^= gZobPiece[piece][sq];
}

// The square must be occupied: the code of an empty one gives colour 2, which is past the end of
// the bitboards.
void Position::DelPiece(int sq) {
  int piece = board_[sq];
  board_[sq] = kNoPiece;
  pieces_[ColorOf(piece)][TypeOf(piece)] &= ~Bit(sq);
  occ_[ColorOf(piece)] &= ~Bit(sq);
  key_ ^= gZobPiece[piece][sq];
}

// The XOR clears one bit and sets the other only while from is occupied and to is empty, so a
// captured man has to be removed first.
void Position::MovePiece(int from, int to) {
  int piece = board_[from];
  Bitboard ft = Bit(from) | Bit(to);
  board_[from] = kNoPiece;
  board_[to] = piece;
  pieces_[ColorOf(piece)][TypeOf(piece)] ^= ft;
  occ_[ColorOf(piece)] ^= ft;
  key_ ^= gZobPiece[piece][from] ^ gZobPiece[piece][to];
}

// Castling rights stay as they were; FixCastlingRights or AssumeCastling settles them after an
// edit.
void Position::PutPiece(int piece, int sq) {
  DropEnPassant();
  ForgetHistory();
  if (board_[sq] != kNoPiece) DelPiece(sq);
  AddPiece(piece, sq);
}

void Position::RemovePiece(int sq) {
  DropEnPassant();
  ForgetHistory();
  if (board_[sq] != kNoPiece) DelPiece(sq);
}

void Position::ForgetHistory() {
  history_.clear();
  keys_.clear();
}

void Position::DropEnPassant() {
  if (ep_ < 0) return;
  key_ ^= gZobEp[FileOf(ep_)];
  ep_ = -1;
}

bool Position::IsChessPosition() const {
  for (int c = 0; c < 2; ++c) {
    if (PopCount(pieces_[c][kKing]) != 1) return false;
    if (PopCount(occ_[c]) > 16 || PopCount(pieces_[c][kPawn]) > 8) return false;
    if (pieces_[c][kPawn] & 0xFF000000000000FFULL) return false;
  }
  // Comes after the loop because KingSquare is undefined for a side without a king.
  return !IsAttacked(KingSquare(stm_ ^ 1), stm_);
}

// Codes from 6 up are Black's, so 6 + kKing on 60 is the black king on e8. The key is rebuilt from
// scratch, which lets SetFen write castle_ and ep_ directly before calling this.
void Position::FixCastlingRights() {
  auto has = [&](int piece, int sq) { return board_[sq] == piece; };
  int rights = castle_;
  if (!has(kKing, 4)) rights &= ~3;
  if (!has(kRook, 7)) rights &= ~1;
  if (!has(kRook, 0)) rights &= ~2;
  if (!has(6 + kKing, 60)) rights &= ~12;
  if (!has(6 + kRook, 63)) rights &= ~4;
  if (!has(6 + kRook, 56)) rights &= ~8;
  castle_ = rights;
  ComputeKey();
}

void Position::AssumeCastling() {
  castle_ = 15;
  FixCastlingRights();
}

// When color is already to move nothing happens, and the en passant target and undo stack survive.
void Position::SetSideToMove(int color) {
  if (color != stm_) {
    stm_ = color;
    ep_ = -1;
    ForgetHistory();
    ComputeKey();
  }
}

// Must agree with the incremental updates in MakeMove, or equal positions would get different
// keys. Having no castling rights adds a number too, so an empty board's key need not be zero.
void Position::ComputeKey() {
  key_ = 0;
  for (int sq = 0; sq < 64; ++sq)
    if (board_[sq] != kNoPiece) key_ ^= gZobPiece[board_[sq]][sq];
  key_ ^= gZobCastle[castle_];
  if (ep_ >= 0) key_ ^= gZobEp[FileOf(ep_)];
  if (stm_ == kBlack) key_ ^= gZobSide;
}

// The placement is read into a local array, so malformed text is refused before the position is
// touched. Only placement and side are required; the other fields have defaults.
bool Position::SetFen(const std::string& fen) {
  std::istringstream in(fen);
  std::string placement, side, castling = "-", ep = "-";
  int half = 0, full = 1;
  if (!(in >> placement >> side)) return false;
  in >> castling >> ep;
  // A failed read leaves the stream failed, so a bad first counter gives the second its default as
  // well.
  if (!(in >> half)) half = 0;
  if (!(in >> full)) full = 1;
  int board[64];
  for (int& p : board)
    p = kNoPiece;
  // FEN starts with the eighth rank, so rank counts down, and each rank must fill exactly eight
  // files.
  int rank = 7, file = 0;
  for (char c : placement) {
    if (c == '/') {
      if (file != 8 || rank == 0) return false;
      --rank;
      file = 0;
    } else if (c >= '1' && c <= '8') {
      file += c - '0';
      if (file > 8) return false;
    } else {
      const char* letters = "PNBRQKpnbrqk";
      const char* p = std::strchr(letters, c);
      // strchr also finds the terminating zero, hence the test of c. The index found is the piece
      // code: n is at 7, which is 6 + kKnight.
      if (!p || c == 0 || file > 7) return false;
      board[rank * 8 + file] = int(p - letters);
      ++file;
    }
  }
  if (rank != 0 || file != 8) return false;
  if (side != "w" && side != "b") return false;
  // IsChessPosition reads the members, so the new board must be in place to be tested. The old
  // state, undo stack included, waits here and is moved back on refusal.
  Position before(std::move(*this));
  Clear();
  for (int sq = 0; sq < 64; ++sq)
    if (board[sq] != kNoPiece) AddPiece(board[sq], sq);
  stm_ = side == "w" ? kWhite : kBlack;
  if (!IsChessPosition()) {
    *this = std::move(before);
    return false;
  }
  castle_ = 0;
  for (char c : castling) {
    if (c == 'K') castle_ |= 1;
    if (c == 'Q') castle_ |= 2;
    if (c == 'k') castle_ |= 4;
    if (c == 'q') castle_ |= 8;
  }
  // The target counts only behind a pawn of the side not to move that could
  // have come from the empty square beyond; any other would take a man away
  // that is not there.
  ep_ = -1;
  // With White to move, a target on e6 (44) needs a black pawn on e5 (36) and an empty e7 (52).
  const int epRank = stm_ == kWhite ? 5 : 2;
  if (ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' && ep[1] - '1' == epRank) {
    const int target = epRank * 8 + (ep[0] - 'a');
    const int pawnSq = stm_ == kWhite ? target - 8 : target + 8;
    const int fromSq = stm_ == kWhite ? target + 8 : target - 8;
    if (board_[target] == kNoPiece && board_[fromSq] == kNoPiece &&
        board_[pawnSq] == (stm_ ^ 1) * 6 + kPawn)
      ep_ = target;
  }
  // Counters beyond any game's length are held there, so that moves cannot overflow them.
  halfmove_ = std::clamp(half, 0, kMaxMoveCounter);
  fullmove_ = std::clamp(full, 1, kMaxMoveCounter);
  FixCastlingRights();
  return true;
}

std::string Position::Fen() const {
  std::string s;
  for (int rank = 7; rank >= 0; --rank) {
    int empty = 0;
    for (int file = 0; file < 8; ++file) {
      int p = board_[rank * 8 + file];
      if (p == kNoPiece) {
        ++empty;
        continue;
      }
      if (empty) s += char('0' + empty);
      empty = 0;
      s += "PNBRQKpnbrqk"[p];
    }
    if (empty) s += char('0' + empty);
    if (rank) s += '/';
  }
  s += stm_ == kWhite ? " w " : " b ";
  std::string c;
  if (castle_ & 1) c += 'K';
  if (castle_ & 2) c += 'Q';
  if (castle_ & 4) c += 'k';
  if (castle_ & 8) c += 'q';
  s += c.empty() ? "-" : c;
  s += ' ';
  if (ep_ >= 0) {
    s += char('a' + FileOf(ep_));
    s += char('1' + RankOf(ep_));
  } else {
    s += '-';
  }
  s += ' ';
  s += std::to_string(halfmove_);
  s += ' ';
  s += std::to_string(fullmove_);
  return s;
}

// Looks outwards from sq: a white pawn attacks it exactly when a black pawn on sq would attack
// that pawn's square, hence the swapped colours. Men come from the bitboards even if occ lacks
// them, so a caller that thins occ out must mask the result, as See does.
Bitboard Position::AttackersTo(int sq, Bitboard occ) const {
  Bitboard bq = pieces_[0][kBishop] | pieces_[1][kBishop] | pieces_[0][kQueen] | pieces_[1][kQueen];
  Bitboard rq = pieces_[0][kRook] | pieces_[1][kRook] | pieces_[0][kQueen] | pieces_[1][kQueen];
  return (gPawn[kBlack][sq] & pieces_[kWhite][kPawn]) |
         (gPawn[kWhite][sq] & pieces_[kBlack][kPawn]) |
         (gKnight[sq] & (pieces_[0][kKnight] | pieces_[1][kKnight])) |
         (gKing[sq] & (pieces_[0][kKing] | pieces_[1][kKing])) | (BishopAttacks(sq, occ) & bq) |
         (RookAttacks(sq, occ) & rq);
}

bool Position::IsAttacked(int sq, int by) const {
  if (gPawn[by ^ 1][sq] & pieces_[by][kPawn]) return true;
  if (gKnight[sq] & pieces_[by][kKnight]) return true;
  if (gKing[sq] & pieces_[by][kKing]) return true;
  Bitboard occ = AllOccupied();
  Bitboard bq = pieces_[by][kBishop] | pieces_[by][kQueen];
  if (bq && (BishopAttacks(sq, occ) & bq)) return true;
  Bitboard rq = pieces_[by][kRook] | pieces_[by][kQueen];
  if (rq && (RookAttacks(sq, occ) & rq)) return true;
  return false;
}

bool Position::HasNonPawnMaterial(int color) const {
  return (pieces_[color][kKnight] | pieces_[color][kBishop] | pieces_[color][kRook] |
          pieces_[color][kQueen]) != 0;
}

// Pushes are found for all pawns at once by shifting, captures pawn by pawn. With capturesOnly the
// only pushes are queen promotions, while capturing promotions still offer all four pieces.
void Position::GenPawnMoves(MoveList& list, bool capturesOnly) const {
  int us = stm_;
  Bitboard pawns = pieces_[us][kPawn];
  Bitboard empty = ~AllOccupied();
  Bitboard enemies = occ_[us ^ 1];
  int up = us == kWhite ? 8 : -8;
  Bitboard promoRank = us == kWhite ? 0xFF00000000000000ULL : 0xFFULL;
  Bitboard rank3 = us == kWhite ? 0xFF0000ULL : 0xFF0000000000ULL;
  Bitboard single = us == kWhite ? (pawns << 8) & empty : (pawns >> 8) & empty;
  // Continues only from single steps that landed on the side's third rank, so both squares are
  // known to be empty: e2 (12) reaches e4 (28) only if e3 (20) is in single.
  Bitboard dbl = us == kWhite ? ((single & rank3) << 8) & empty : ((single & rank3) >> 8) & empty;
  auto addPromos = [&](int from, int to, bool all) {
    list.Add(EncodeMove(from, to, kQueen));
    if (all) {
      list.Add(EncodeMove(from, to, kKnight));
      list.Add(EncodeMove(from, to, kRook));
      list.Add(EncodeMove(from, to, kBishop));
    }
  };
  Bitboard b = single & promoRank;
  while (b) {
    int to = PopLsb(b);
    addPromos(to - up, to, !capturesOnly);
  }
  if (!capturesOnly) {
    b = single & ~promoRank;
    while (b) {
      int to = PopLsb(b);
      list.Add(EncodeMove(to - up, to));
    }
    while (dbl) {
      int to = PopLsb(dbl);
      list.Add(EncodeMove(to - 2 * up, to));
    }
  }
  Bitboard p = pawns;
  while (p) {
    int from = PopLsb(p);
    Bitboard caps = gPawn[us][from] & enemies;
    while (caps) {
      int to = PopLsb(caps);
      if (Bit(to) & promoRank)
        addPromos(from, to, true);
      else
        list.Add(EncodeMove(from, to));
    }
    // The target square is empty, so the capture loop above cannot find this move.
    if (ep_ >= 0 && (gPawn[us][from] & Bit(ep_)))
      list.Add(EncodeMove(from, ep_, 0, kMoveEnPassant));
  }
}

// occ matters to sliders only. A pawn would get the king's squares from the default case, so
// callers pass kKnight or higher.
Bitboard PieceAttacks(int type, int sq, Bitboard occ) {
  switch (type) {
    case kKnight:
      return gKnight[sq];
    case kBishop:
      return BishopAttacks(sq, occ);
    case kRook:
      return RookAttacks(sq, occ);
    case kQueen:
      return BishopAttacks(sq, occ) | RookAttacks(sq, occ);
    default:
      return gKing[sq];
  }
}

// Nothing here filters out own men, so targets must not contain their squares.
void Position::GenPieceMoves(MoveList& list, Bitboard targets) const {
  const Bitboard occ = AllOccupied();
  for (int type = kKnight; type <= kKing; ++type) {
    for (Bitboard b = pieces_[stm_][type]; b;) {
      const int from = PopLsb(b);
      for (Bitboard t = PieceAttacks(type, from, occ) & targets; t;)
        list.Add(EncodeMove(from, PopLsb(t)));
    }
  }
}

void Position::GenerateMoves(MoveList& list) const {
  list.count = 0;
  const int us = stm_;
  const Bitboard occ = AllOccupied();
  GenPawnMoves(list, false);
  GenPieceMoves(list, ~occ_[us]);
  // Castling: the king's and queen's side rights of White are bits 1 and 2,
  // Black's bits 4 and 8; Black's squares are White's moved up 56.
  const int them = us ^ 1;
  const int rank = us == kWhite ? 0 : 56;
  const int king = rank + 4;
  const int right = us == kWhite ? 1 : 4;
  // 0x60 covers the f and g files, 0xE the b, c and d files. The king's start, passing and landing
  // squares must be free of attack; on the long side the b-file square need only be empty.
  if ((castle_ & right) && !(occ & (0x60ULL << rank)) && !IsAttacked(king, them) &&
      !IsAttacked(king + 1, them) && !IsAttacked(king + 2, them))
    list.Add(EncodeMove(king, king + 2, 0, kMoveCastle));
  if ((castle_ & (right << 1)) && !(occ & (0xEULL << rank)) && !IsAttacked(king, them) &&
      !IsAttacked(king - 1, them) && !IsAttacked(king - 2, them))
    list.Add(EncodeMove(king, king - 2, 0, kMoveCastle));
}

void Position::GenerateCaptures(MoveList& list) const {
  list.count = 0;
  GenPawnMoves(list, true);
  GenPieceMoves(list, occ_[stm_ ^ 1]);
}

// Tests each move by making it, so it cannot be const although the position ends as it began.
void Position::GenerateLegal(MoveList& list) {
  MoveList all;
  GenerateMoves(all);
  list.count = 0;
  for (int i = 0; i < all.count; ++i)
    if (MakeMove(all.moves[i])) {
      UnmakeMove();
      list.Add(all.moves[i]);
    }
}

// The move must be pseudo-legal here, as the from square is not checked. The undo record is filled
// before anything changes.
bool Position::MakeMove(Move m) {
  int from = FromSq(m), to = ToSq(m), kind = KindOf(m);
  int us = stm_;
  Undo u{m, kNoPiece, castle_, ep_, halfmove_, key_};
  keys_.push_back(key_);
  int piece = board_[from];
  ++halfmove_;
  if (ep_ >= 0) key_ ^= gZobEp[FileOf(ep_)];
  ep_ = -1;
  if (kind == kMoveEnPassant) {
    // The captured pawn stands behind the target: e5 takes d6 (43) removes the pawn on d5 (35).
    int capSq = to + (us == kWhite ? -8 : 8);
    u.captured = board_[capSq];
    DelPiece(capSq);
    MovePiece(from, to);
    halfmove_ = 0;
  } else {
    if (board_[to] != kNoPiece) {
      u.captured = board_[to];
      DelPiece(to);
      halfmove_ = 0;
    }
    MovePiece(from, to);
    if (TypeOf(piece) == kPawn) {
      halfmove_ = 0;
      // Only a double step spans 16, and its midpoint is the target: e2 (12) to e4 (28) gives e3
      // (20). An own pawn's attacks from there are the squares an enemy pawn could take from.
      if (to - from == 16 || from - to == 16) {
        int epSq = (from + to) / 2;
        // Only record the target when a pawn can take there (keeps keys equal).
        if (gPawn[us][epSq] & pieces_[us ^ 1][kPawn]) {
          ep_ = epSq;
          key_ ^= gZobEp[FileOf(ep_)];
        }
      }
      if (PromoOf(m)) {
        DelPiece(to);
        AddPiece(us * 6 + PromoOf(m), to);
      }
    } else if (kind == kMoveCastle) {
      // The king has already moved; the rook follows from h to f or from a to d.
      if (to == from + 2)
        MovePiece(from + 3, from + 1);
      else
        MovePiece(from - 4, from - 1);
    }
  }
  // Old rights are XORed out and new ones in; if nothing changed, the two cancel.
  key_ ^= gZobCastle[castle_];
  castle_ &= CastleMask(from) & CastleMask(to);
  key_ ^= gZobCastle[castle_];
  if (us == kBlack) ++fullmove_;
  stm_ ^= 1;
  key_ ^= gZobSide;
  history_.push_back(u);
  // stm_ already names the opponent, the side that would attack. The undo record must be on the
  // stack by now, because UnmakeMove pops it.
  if (IsAttacked(KingSquare(us), stm_)) {
    UnmakeMove();
    return false;
  }
  return true;
}

// Needs a recorded move: reading the back of an empty stack is undefined.
void Position::UnmakeMove() {
  Undo u = history_.back();
  history_.pop_back();
  keys_.pop_back();
  stm_ ^= 1;
  int us = stm_;
  if (us == kBlack) --fullmove_;
  Move m = u.move;
  int from = FromSq(m), to = ToSq(m), kind = KindOf(m);
  if (PromoOf(m)) {
    DelPiece(to);
    AddPiece(us * 6 + kPawn, to);
  }
  // The mover goes back first, since the captured man needs its square empty.
  MovePiece(to, from);
  if (kind == kMoveEnPassant) {
    AddPiece(u.captured, to + (us == kWhite ? -8 : 8));
  } else if (u.captured != kNoPiece) {
    AddPiece(u.captured, to);
  }
  if (kind == kMoveCastle) {
    if (to == from + 2)
      MovePiece(from + 1, from + 3);
    else
      MovePiece(from - 1, from - 4);
  }
  castle_ = u.castle;
  ep_ = u.ep;
  halfmove_ = u.halfmove;
  // The helpers above altered key_ on the way, so the saved key replaces it as a whole.
  key_ = u.key;
}

// Castling rights and the full-move number do not change, which is why UnmakeNullMove restores
// neither.
void Position::MakeNullMove() {
  Undo u{kNoMove, kNoPiece, castle_, ep_, halfmove_, key_};
  keys_.push_back(key_);
  history_.push_back(u);
  if (ep_ >= 0) key_ ^= gZobEp[FileOf(ep_)];
  ep_ = -1;
  ++halfmove_;
  stm_ ^= 1;
  key_ ^= gZobSide;
}

void Position::UnmakeNullMove() {
  Undo u = history_.back();
  history_.pop_back();
  keys_.pop_back();
  stm_ ^= 1;
  ep_ = u.ep;
  halfmove_ = u.halfmove;
  key_ = u.key;
}

// One earlier occurrence is enough. Steps of two compare positions with the same side to move:
// after both knights go out and back, n is 4 and keys_[0] matches. The clock may come from a FEN
// and exceed the recorded moves, so the smaller limit counts.
bool Position::IsRepetition() const {
  int n = int(keys_.size());
  int limit = halfmove_ < n ? halfmove_ : n;
  for (int i = 2; i <= limit; i += 2)
    if (keys_[n - i] == key_) return true;
  return false;
}

// An illegal move also gives false. After MakeMove, InCheck tests the opponent's king.
bool Position::GivesCheck(Move m) {
  if (!MakeMove(m)) return false;
  bool check = InCheck();
  UnmakeMove();
  return check;
}

// Plays out the captures on one square, each side using its cheapest man, then works backwards
// through the gains. A rook taking a pawn guarded by a pawn has gain[0] = 100 and gain[1] = 500 -
// 100 = 400, which gives -400. Castling and en passant count as 0.
int Position::See(Move m) const {
  int from = FromSq(m), to = ToSq(m);
  if (KindOf(m) != 0) return 0;
  int gain[32];
  int d = 0;
  Bitboard occ = AllOccupied();
  int target = board_[to];
  gain[0] = target == kNoPiece ? 0 : kSeeValue[TypeOf(target)];
  int attackerValue = kSeeValue[TypeOf(board_[from])];
  if (PromoOf(m)) {
    gain[0] += kSeeValue[PromoOf(m)] - 100;
    attackerValue = kSeeValue[PromoOf(m)];
  }
  occ ^= Bit(from);
  // With the mover lifted off, a slider behind it already counts; the mask drops the mover itself.
  Bitboard attackers = AttackersTo(to, occ) & occ;
  int side = stm_ ^ 1;
  Bitboard bq = pieces_[0][kBishop] | pieces_[1][kBishop] | pieces_[0][kQueen] | pieces_[1][kQueen];
  Bitboard rq = pieces_[0][kRook] | pieces_[1][kRook] | pieces_[0][kQueen] | pieces_[1][kQueen];
  while (true) {
    Bitboard mine = attackers & occ_[side];
    if (!mine) break;
    int type = kPawn;
    Bitboard pick = 0;
    for (; type <= kKing; ++type) {
      pick = mine & pieces_[side][type];
      if (pick) break;
    }
    ++d;
    // Entered as if this capture ended the exchange: the man just taken, less what the other side
    // had won.
    gain[d] = attackerValue - gain[d - 1];
    if (d >= 31) break;
    if (type == kKing && (attackers & occ_[side ^ 1])) {
      --d;  // the king cannot take into a defended square
      break;
    }
    attackerValue = kSeeValue[type];
    occ ^= pick & (~pick + 1);
    // Removing a man may open a line for a slider behind it, so the rays are scanned again; the
    // next line drops men already used.
    attackers |= (BishopAttacks(to, occ) & bq) | (RookAttacks(to, occ) & rq);
    attackers &= occ;
    side ^= 1;
  }
  while (d > 0) {
    // From the last capture back, each side takes the better of recapturing and stopping.
    gain[d - 1] = -(gain[d] > -gain[d - 1] ? gain[d] : -gain[d - 1]);
    --d;
  }
  return gain[0];
}

// Text is matched without regard to case against the legal moves, so what comes back can be played
// at once.
Move Position::ParseMove(const std::string& text) {
  if (text.size() < 4) return kNoMove;
  MoveList list;
  GenerateLegal(list);
  for (int i = 0; i < list.count; ++i) {
    std::string t = MoveToText(list.moves[i]);
    std::string given = text.substr(0, 4);
    for (char& c : given)
      c = char(std::tolower(static_cast<unsigned char>(c)));
    if (t.substr(0, 4) != given) continue;
    char promo = text.size() > 4 ? char(std::tolower(static_cast<unsigned char>(text[4]))) : 0;
    if (promo == '=' && text.size() > 5)
      promo = char(std::tolower(static_cast<unsigned char>(text[5])));
    if (PromoOf(list.moves[i])) {
      char want = "pnbrqk"[PromoOf(list.moves[i])];
      // Both e7e8n and e7e8=N promote to a knight; a missing or unknown letter means a queen. The
      // space stands in for zero because strchr would find the terminator.
      if (promo == want || (!std::strchr("nbrq", promo ? promo : ' ') && want == 'q'))
        return list.moves[i];
      continue;
    }
    return list.moves[i];
  }
  return kNoMove;
}

// Counts the legal move sequences of the given depth: 20 from the start position at depth 1, 400
// at depth 2. Depth 0 counts like 1.
uint64_t Perft(Position& pos, int depth) {
  MoveList list;
  pos.GenerateMoves(list);
  uint64_t n = 0;
  for (int i = 0; i < list.count; ++i) {
    if (!pos.MakeMove(list.moves[i])) continue;
    n += depth <= 1 ? 1 : Perft(pos, depth - 1);
    pos.UnmakeMove();
  }
  return n;
}

}  // namespace corvid
