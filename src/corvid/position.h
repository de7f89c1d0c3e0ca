// Bitboard position of the engine: attack tables, FEN, pseudo-legal move
// generation, make and unmake with an undo stack, and the Zobrist key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvid {

using Bitboard = uint64_t;

enum Color : int { kWhite = 0, kBlack = 1 };
enum PieceType : int { kPawn = 0, kKnight, kBishop, kRook, kQueen, kKing, kNoType };
constexpr int kNoPiece = 12;  // board[] code of an empty square; a piece is color * 6 + type

constexpr int ColorOf(int piece) {
  return piece / 6;
}
constexpr int TypeOf(int piece) {
  return piece % 6;
}

// Square 0 is a1, 7 is h1, 63 is h8.
constexpr int FileOf(int sq) {
  return sq & 7;
}
constexpr int RankOf(int sq) {
  return sq >> 3;
}
constexpr Bitboard Bit(int sq) {
  return Bitboard{1} << sq;
}

inline int Lsb(Bitboard b) {
  return __builtin_ctzll(b);
}
inline int Msb(Bitboard b) {
  return 63 - __builtin_clzll(b);
}
inline int PopLsb(Bitboard& b) {
  int sq = Lsb(b);
  b &= b - 1;
  return sq;
}
inline int PopCount(Bitboard b) {
  return __builtin_popcountll(b);
}

// Move: bits 0-5 from, 6-11 to, 12-14 promotion piece type (0 = none),
// 15-16 kind (1 en passant, 2 castling). 0 is "no move".
using Move = uint32_t;
constexpr Move kNoMove = 0;
constexpr int kMoveEnPassant = 1;
constexpr int kMoveCastle = 2;

constexpr Move EncodeMove(int from, int to, int promo = 0, int kind = 0) {
  return Move(from | (to << 6) | (promo << 12) | (kind << 15));
}
constexpr int FromSq(Move m) {
  return m & 63;
}
constexpr int ToSq(Move m) {
  return (m >> 6) & 63;
}
constexpr int PromoOf(Move m) {
  return (m >> 12) & 7;
}
constexpr int KindOf(Move m) {
  return (m >> 15) & 3;
}

// Room for every pseudo-legal move of a position the engine accepts: with at
// most 16 men a side, 15 of them with at most 27 moves each and a king with 10
// (castling included), no list grows past 415. Add drops what would not fit,
// so no position can write past the end.
constexpr int kMaxMoves = 416;

struct MoveList {
  Move moves[kMaxMoves];
  int scores[kMaxMoves];
  int count = 0;
  void Add(Move m) {
    if (count < kMaxMoves) moves[count++] = m;
  }
};

// Attack tables, filled once by InitTables() (called by Position's constructor too).
void InitTables();
Bitboard KnightAttacks(int sq);
Bitboard KingAttacks(int sq);
Bitboard PawnAttacks(int color, int sq);
namespace detail {
extern Bitboard gRays[8][64];  // N, NE, E, SE, S, SW, W, NW
// Positive directions (N, NE, E, NW) find their first blocker with the lowest bit.
template <int Dir>
inline Bitboard RayAttack(int sq, Bitboard occ) {
  Bitboard a = gRays[Dir][sq];
  Bitboard blockers = a & occ;
  if (blockers) {
    constexpr bool kPositive = Dir == 0 || Dir == 1 || Dir == 2 || Dir == 7;
    int b = kPositive ? __builtin_ctzll(blockers) : 63 - __builtin_clzll(blockers);
    a ^= gRays[Dir][b];
  }
  return a;
}
}  // namespace detail

inline Bitboard BishopAttacks(int sq, Bitboard occ) {
  using namespace detail;
  return RayAttack<1>(sq, occ) | RayAttack<3>(sq, occ) | RayAttack<5>(sq, occ) |
         RayAttack<7>(sq, occ);
}
// The squares a knight, bishop, rook, queen or king on sq attacks.
Bitboard PieceAttacks(int type, int sq, Bitboard occ);
inline Bitboard RookAttacks(int sq, Bitboard occ) {
  using namespace detail;
  return RayAttack<0>(sq, occ) | RayAttack<2>(sq, occ) | RayAttack<4>(sq, occ) |
         RayAttack<6>(sq, occ);
}
Bitboard BetweenMask(int a, int b);  // squares strictly between two aligned squares

std::string MoveToText(Move m);

class Position {
 public:
  Position();

  // False, with the position unchanged, for text that is not FEN or a position
  // that is not a chess position (IsChessPosition).
  bool SetFen(const std::string& fen);
  std::string Fen() const;
  void SetStart();
  void Clear();  // empty board, White to move (for edit mode)
  // Edit mode: a hand-placed or removed man also ends any en passant chance,
  // and the moves that led here can no longer be taken back (UnmakeMove would
  // move men that are not there): the edited board is a new start.
  void PutPiece(int piece, int sq);
  void RemovePiece(int sq);
  // One king a side, at most 16 men and 8 pawns a side, no pawn on the first
  // or last rank, and the side not to move not in check. Only such positions
  // may be searched: the move generator and the search rely on it.
  bool IsChessPosition() const;
  void FixCastlingRights();  // drop rights whose king or rook left its square
  void AssumeCastling();     // every right whose king and rook stand on their squares
  // Handing the move to the other side makes the position a new start, like
  // an edit: the last move was not played by the side that now moves.
  void SetSideToMove(int color);

  void GenerateMoves(MoveList& list) const;     // pseudo-legal
  void GenerateCaptures(MoveList& list) const;  // captures and queen promotions
  void GenerateLegal(MoveList& list);

  bool MakeMove(Move m);  // false (already unmade) when it leaves the own king in check
  void UnmakeMove();
  void MakeNullMove();
  void UnmakeNullMove();

  bool InCheck() const { return IsAttacked(KingSquare(stm_), stm_ ^ 1); }
  bool IsAttacked(int sq, int byColor) const;
  Bitboard AttackersTo(int sq, Bitboard occ) const;
  bool GivesCheck(Move m);
  int See(Move m) const;  // static exchange value in centipawn units of 100/300/...

  Move ParseMove(const std::string& text);  // coordinate text; kNoMove when not legal here

  int KingSquare(int color) const { return Lsb(pieces_[color][kKing]); }
  int SideToMove() const { return stm_; }
  int PieceOn(int sq) const { return board_[sq]; }
  Bitboard Pieces(int color, int type) const { return pieces_[color][type]; }
  Bitboard Occupied(int color) const { return occ_[color]; }
  Bitboard AllOccupied() const { return occ_[0] | occ_[1]; }
  uint64_t Key() const { return key_; }
  int HalfmoveClock() const { return halfmove_; }
  int FullmoveNumber() const { return fullmove_; }
  int Ply() const { return int(history_.size()); }
  bool IsRepetition() const;  // the position occurred before within the reversible moves
  bool HasNonPawnMaterial(int color) const;
  Move LastMove() const { return history_.empty() ? kNoMove : history_.back().move; }
  int CapturedPieceOfLast() const { return history_.empty() ? kNoPiece : history_.back().captured; }

 private:
  struct Undo {
    Move move;
    int captured;
    int castle;
    int ep;
    int halfmove;
    uint64_t key;
  };
  void AddPiece(int piece, int sq);
  void DelPiece(int sq);
  void MovePiece(int from, int to);
  void DropEnPassant();
  void ForgetHistory();  // the board no longer follows from the recorded moves
  void ComputeKey();
  void GenPawnMoves(MoveList& list, bool capturesOnly) const;
  // Knight to king moves onto the target squares.
  void GenPieceMoves(MoveList& list, Bitboard targets) const;

  Bitboard pieces_[2][6] = {};
  Bitboard occ_[2] = {};
  int board_[64] = {};
  int stm_ = kWhite;
  int castle_ = 0;  // 1 white short, 2 white long, 4 black short, 8 black long
  int ep_ = -1;     // en passant target square or -1
  int halfmove_ = 0;
  int fullmove_ = 1;
  uint64_t key_ = 0;
  std::vector<Undo> history_;
  std::vector<uint64_t> keys_;  // key before each move, for repetitions
};

uint64_t Perft(Position& pos, int depth);

}  // namespace corvid
