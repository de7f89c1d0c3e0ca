#include "chess/board.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace qv {
namespace {

// Ray steps in the program's fixed order: rook lines first, then bishop lines.
constexpr int kRaySteps[8] = {-16, 1, 16, -1, -15, 17, 15, -17};
constexpr int kKnightSteps[8] = {-31, 18, 31, -18, -14, 33, 14, -33};

inline bool IsEmpty(const Board88& board, int square) {
  return (board.sq[square] & kColourMask) == 0;
}

// Placement hash values: 768 fixed words from a fixed seed.
constexpr std::uint64_t SplitMix64(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

struct HashTable {
  std::uint32_t value[2][6][8][8] = {};
};

constexpr HashTable MakeHashTable() {
  HashTable table;
  std::uint64_t state = 0x51A7C0DE2B9D4E61ull;
  for (auto& colour : table.value)
    for (auto& kind : colour)
      for (auto& row : kind)
        for (auto& cell : row)
          cell = static_cast<std::uint32_t>(SplitMix64(state) >> 32);
  return table;
}

constexpr HashTable kHashTable = MakeHashTable();

// The same words by the low six bits of a square's byte (colour and kind) and
// the square's index 0..63, 0 for every byte that is no piece: the hash is
// then one lookup per square, without a test.
struct PieceHashTable {
  std::uint32_t value[64][64] = {};
};

constexpr PieceHashTable MakePieceHashTable() {
  PieceHashTable table;
  for (int colour : {kWhite, kBlack})
    for (int kind = kKing; kind <= kPawn; ++kind)
      for (int square = 0; square < 64; ++square)
        table.value[colour | kind][square] =
            kHashTable.value[colour == kWhite ? 0 : 1][kind][square / 8][square % 8];
  return table;
}

constexpr PieceHashTable kPieceHashTable = MakePieceHashTable();

// For a square difference (to - from + 119): the ray step that leads there
// along a queen line, 0 when the squares share no line.
struct LineTable {
  std::int8_t step[239] = {};
};

constexpr LineTable MakeLineTable() {
  LineTable table;
  for (int step : kRaySteps) {
    for (int k = 1; k <= 7; ++k)
      table.step[step * k + 119] = static_cast<std::int8_t>(step);
  }
  return table;
}

constexpr LineTable kLineTable = MakeLineTable();

inline int LineStep(int from, int to) {
  return kLineTable.step[to - from + 119];
}

// Scratch lists: one for CompleteMoveFlags and PositionsEqual, one more for
// PositionsEqual, one for the mate test of MarkLegality and HasAnyLegalMove. Per thread, so the
// annotation and advice workers do not share them with the main thread.
thread_local MoveList t_scratchSequence;
thread_local MoveList t_scratchCompare;
thread_local MoveList t_scratchMate;

// Whether a piece of the attacking colour standing k steps along ray j
// (index 0..7) from a square attacks that square.
constexpr bool AttacksAlongRay(int piece, int rayIndex, int distance) {
  switch (KindOf(piece)) {
    case kKing:
      return distance == 1;
    case kQueen:
      return true;
    case kRook:
      return rayIndex < 4;
    case kBishop:
      return rayIndex >= 4;
    case kPawn:
      if (distance != 1) return false;
      if (ColourOf(piece) == kWhite) return rayIndex == 5 || rayIndex == 6;
      return rayIndex == 4 || rayIndex == 7;
    default:
      return false;
  }
}

inline void AppendFresh(MoveList& list, int from, int to, std::uint16_t flags) {
  if (list.count >= MoveList::kCapacity) return;
  MoveRecord& record = list.moves[list.count++];
  record = MoveRecord{};
  record.from = static_cast<std::uint8_t>(from);
  record.to = static_cast<std::uint8_t>(to);
  record.flags = flags;
}

// A push or capture of a pawn; onto the last row it becomes the four promotions.
inline void AppendPawnMove(MoveList& list, int from, int to, std::uint16_t flags, int lastRow) {
  if (RowOf(to) == lastRow) {
    for (int kind = kQueen; kind <= kKnight; ++kind)
      AppendFresh(list, from, to, static_cast<std::uint16_t>(flags | kMovePromotion | kind));
  } else {
    AppendFresh(list, from, to, flags);
  }
}

void GeneratePawnMoves(const Board88& board, MoveList& list, int from, int side) {
  const int enemy = OtherSide(side);
  const bool white = side == kWhite;
  const int forward = white ? -16 : 16;
  const int startRow = white ? 6 : 1;
  const int lastRow = white ? 0 : 7;

  int to = from + forward;
  if (OnBoard(to) && IsEmpty(board, to)) {
    AppendPawnMove(list, from, to, 0, lastRow);
    const int twice = to + forward;
    if (RowOf(from) == startRow && OnBoard(twice) && IsEmpty(board, twice))
      AppendPawnMove(list, from, twice, 0, lastRow);
  }
  const int towardsA = white ? -17 : 15;
  const int towardsH = white ? -15 : 17;
  for (int step : {towardsA, towardsH}) {
    to = from + step;
    if (OnBoard(to) && ColourOf(board.sq[to]) == enemy)
      AppendPawnMove(list, from, to, kMoveCapture, lastRow);
  }
  const int passed = board.sq[kDoubleStepIndex];
  if (passed != kNoSquare) {
    const int right = from + 1;
    if (OnBoard(right) && passed == right && ColourOf(board.sq[right]) == enemy) {
      to = from + towardsH;
      if (OnBoard(to)) AppendFresh(list, from, to, kMoveCapture | kMoveEnPassant);
    }
    const int left = from - 1;
    if (OnBoard(left) && passed == left && ColourOf(board.sq[left]) == enemy) {
      to = from + towardsA;
      if (OnBoard(to)) AppendFresh(list, from, to, kMoveCapture | kMoveEnPassant);
    }
  }
}

void GenerateCastling(const Board88& board, MoveList& list, int side) {
  const int king = board.sq[side == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  if (!OnBoard(king) || board.sq[king] != side) return;
  const int enemy = OtherSide(side);
  const int rook = side | kRook;
  const std::uint8_t rights = board.sq[kCastlingIndex];
  const std::uint8_t kingSide = side == kWhite ? kWhiteKingSide : kBlackKingSide;
  const std::uint8_t queenSide = side == kWhite ? kWhiteQueenSide : kBlackQueenSide;

  // Every square is tested against the board's edge before it is read: with
  // shuffled starts the king can stand next to a corner.
  if ((rights & kingSide) && OnBoard(king + 3) && board.sq[king + 3] == rook &&
      IsEmpty(board, king + 1) && IsEmpty(board, king + 2) &&
      !IsSquareAttacked(board, king, enemy) && !IsSquareAttacked(board, king + 1, enemy))
    AppendFresh(list, king, king + 2, kMoveKingCastle);
  if ((rights & queenSide) && OnBoard(king - 4) && board.sq[king - 4] == rook &&
      IsEmpty(board, king - 1) && IsEmpty(board, king - 2) && IsEmpty(board, king - 3) &&
      !IsSquareAttacked(board, king, enemy) && !IsSquareAttacked(board, king - 1, enemy))
    AppendFresh(list, king, king - 2, kMoveQueenCastle);
}

// Appends the pseudo-legal moves of the side's piece on from (castling apart).
void AppendPieceMoves(const Board88& board, MoveList& list, int from, int side) {
  const int piece = board.sq[from];
  if (ColourOf(piece) != side) return;
  const int kind = KindOf(piece);
  if (kind == kPawn) {
    GeneratePawnMoves(board, list, from, side);
  } else if (kind == kKnight) {
    for (int step : kKnightSteps) {
      const int to = from + step;
      if (!OnBoard(to)) continue;
      const int target = ColourOf(board.sq[to]);
      if (target == side) continue;
      AppendFresh(list, from, to, target ? kMoveCapture : 0);
    }
  } else if (kind <= kBishop) {
    const int first = kind == kBishop ? 4 : 0;
    const int last = kind == kRook ? 4 : 8;
    for (int ray = first; ray < last; ++ray) {
      const int step = kRaySteps[ray];
      for (int to = from + step; OnBoard(to); to += step) {
        const int target = ColourOf(board.sq[to]);
        if (target == side) break;
        AppendFresh(list, from, to, target ? kMoveCapture : 0);
        if (target || kind == kKing) break;
      }
    }
  }
}

void GeneratePseudoLegal(const Board88& board, MoveList& list, int side) {
  list.count = 0;
  for (int row = 0; row < 8; ++row) {
    for (int from = row * 16; from < row * 16 + 8; ++from)
      AppendPieceMoves(board, list, from, side);
  }
  GenerateCastling(board, list, side);
}

// The undo fields MakeMove would fill, for a move judged without making it.
void FillUndoFields(MoveRecord& move, const Board88& board) {
  const bool pocket = move.to == kPocketSquare;
  if (move.from == move.to || !OnBoard(move.from) || (!pocket && !OnBoard(move.to))) return;
  move.undoCastling = board.sq[kCastlingIndex];
  move.undoEnPassant = board.sq[kDoubleStepIndex];
  move.capturedSquare = move.to;
  move.capturedPiece = pocket ? 0 : board.sq[move.to];
  if (pocket) {
    move.capturedSquare = move.from;
    move.capturedPiece = board.sq[move.from];
  }
  if (move.flags & kMoveEnPassant) {
    const int square = move.to + (ColourOf(board.sq[move.from]) == kWhite ? 16 : -16);
    if (OnBoard(square)) {
      move.capturedSquare = static_cast<std::uint8_t>(square);
      move.capturedPiece = board.sq[square];
    }
  }
}

bool HasLegalMove(Board88& board, const MoveList& list, int side) {
  LegalityProbe probe;
  PrepareLegalityProbe(board, side, probe);
  for (const MoveRecord& move : list) {
    if (IsMoveLegal(board, move, probe)) return true;
  }
  return false;
}

bool IsLegalByMaking(Board88& board, const MoveRecord& move, int side) {
  MoveRecord copy = move;
  MakeMove(copy, board);
  const bool legal = !IsInCheck(board, side);
  UnmakeMove(copy, board);
  return legal;
}

}  // namespace

void ClearBoard(Board88& board) {
  board = Board88{};
  board.sq[kWhiteKingIndex] = kNoSquare;
  board.sq[kBlackKingIndex] = kNoSquare;
  board.sq[kDoubleStepIndex] = kNoSquare;
}

void SetInitialPosition(Board88& board) {
  ClearBoard(board);
  constexpr int kBackRank[8] = {kRook, kKnight, kBishop, kQueen, kKing, kBishop, kKnight, kRook};
  for (int file = 0; file < 8; ++file) {
    board.sq[SquareOf(0, file)] = static_cast<std::uint8_t>(kBlack | kBackRank[file]);
    board.sq[SquareOf(1, file)] = kBlack | kPawn;
    board.sq[SquareOf(6, file)] = kWhite | kPawn;
    board.sq[SquareOf(7, file)] = static_cast<std::uint8_t>(kWhite | kBackRank[file]);
  }
  board.sq[kCastlingIndex] = 15;
  board.sq[kDoubleStepIndex] = kNoSquare;
  board.sq[kWhiteKingIndex] = kSquareE1;
  board.sq[kBlackKingIndex] = kSquareE8;
}

void CastlingRightsFromPlacement(Board88& board) {
  std::uint8_t rights = 0;
  if (board.sq[kSquareE1] == (kWhite | kKing)) {
    if (board.sq[kSquareA1] == (kWhite | kRook)) rights |= kWhiteQueenSide;
    if (board.sq[kSquareH1] == (kWhite | kRook)) rights |= kWhiteKingSide;
  }
  if (board.sq[kSquareE8] == (kBlack | kKing)) {
    if (board.sq[kSquareA8] == (kBlack | kRook)) rights |= kBlackQueenSide;
    if (board.sq[kSquareH8] == (kBlack | kRook)) rights |= kBlackKingSide;
  }
  board.sq[kCastlingIndex] = rights;
}

void UpdateKingSquares(Board88& board) {
  CastlingRightsFromPlacement(board);
  // A side without a king gets no king square (never a stale one).
  std::uint8_t white = kNoSquare;
  std::uint8_t black = kNoSquare;
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      const int square = SquareOf(row, file);
      if (board.sq[square] == (kWhite | kKing)) white = static_cast<std::uint8_t>(square);
      if (board.sq[square] == (kBlack | kKing)) black = static_cast<std::uint8_t>(square);
    }
  }
  board.sq[kWhiteKingIndex] = white;
  board.sq[kBlackKingIndex] = black;
  board.sq[kDoubleStepIndex] = kNoSquare;
}

void AppendMove(MoveList& list, int from, int to, std::uint16_t flags) {
  if (list.count >= MoveList::kCapacity) return;
  MoveRecord& record = list.moves[list.count++];
  record.from = static_cast<std::uint8_t>(from);
  record.to = static_cast<std::uint8_t>(to);
  record.flags = flags;
}

bool MovesEqual(const MoveRecord& a, const MoveRecord& b) {
  return a.from == b.from && a.to == b.to &&
         (a.flags & kPromotionKindMask) == (b.flags & kPromotionKindMask);
}

std::uint16_t FindMove(const MoveRecord& move, const MoveList& list) {
  std::uint16_t index = 0;
  while (index < list.count && !MovesEqual(move, list.moves[index]))
    ++index;
  return index;
}

void GenerateMoves(Board88& board, MoveList& list, std::uint16_t& legalCount, int side, bool mark) {
  legalCount = 0;
  GeneratePseudoLegal(board, list, side);
  if (mark) MarkLegality(board, list, legalCount, side);
  // Records are appended fresh: comments none, text empty, time and hash 0, tag -1.
}

void GenerateLegalMoves(Board88& board, MoveList& list, int side) {
  std::uint16_t legalCount = 0;
  GenerateMoves(board, list, legalCount, side, true);
  std::uint16_t kept = 0;
  for (std::uint16_t i = 0; i < list.count; ++i) {
    if (list.moves[i].flags & kMoveIllegal) continue;
    if (kept != i) list.moves[kept] = list.moves[i];
    ++kept;
  }
  list.count = kept;
}

void GenerateLegalMovesUnmarked(Board88& board, MoveList& list, int side) {
  GeneratePseudoLegal(board, list, side);
  LegalityProbe probe;
  PrepareLegalityProbe(board, side, probe);
  std::uint16_t kept = 0;
  for (std::uint16_t i = 0; i < list.count; ++i) {
    if (!IsMoveLegal(board, list.moves[i], probe)) continue;
    if (kept != i) list.moves[kept] = list.moves[i];
    ++kept;
  }
  list.count = kept;
}

void GeneratePieceMoves(const Board88& board, MoveList& list, int from, int side) {
  list.count = 0;
  if (!OnBoard(from)) return;
  AppendPieceMoves(board, list, from, side);
  if (from == board.sq[side == kWhite ? kWhiteKingIndex : kBlackKingIndex])
    GenerateCastling(board, list, side);
}

bool HasAnyLegalMove(Board88& board, int side) {
  LegalityProbe probe;
  PrepareLegalityProbe(board, side, probe);
  // The king's steps first, without a list: after most checks one of them
  // is legal. They are among the generated moves, so the answer is the same.
  const int king = probe.king;
  if (king >= 0 && board.sq[king] == (side | kKing)) {
    for (const int step : kRaySteps) {
      const int to = king + step;
      if (!OnBoard(to) || ColourOf(board.sq[to]) == side) continue;
      MoveRecord move;
      move.from = static_cast<std::uint8_t>(king);
      move.to = static_cast<std::uint8_t>(to);
      if (IsMoveLegal(board, move, probe)) return true;
    }
  }
  MoveList& moves = t_scratchMate;
  GeneratePseudoLegal(board, moves, side);
  for (const MoveRecord& move : moves) {
    if (IsMoveLegal(board, move, probe)) return true;
  }
  return false;
}

void MarkLegality(Board88& board, MoveList& list, std::uint16_t& legalCount, int side) {
  legalCount = list.count;
  const int other = OtherSide(side);
  LegalityProbe probe;
  PrepareLegalityProbe(board, side, probe);
  for (std::uint16_t i = 0; i < list.count; ++i) {
    MoveRecord& move = list.moves[i];
    if (!IsMoveLegal(board, move, probe)) {
      FillUndoFields(move, board);
      move.flags |= kMoveIllegal;
      --legalCount;
      continue;
    }
    MakeMove(move, board);
    if (IsInCheck(board, other)) {
      move.flags |= kMoveCheck;
      // Mate when no pseudo-legal reply gets the other side out of check.
      MoveList& replies = t_scratchMate;
      GeneratePseudoLegal(board, replies, other);
      if (!HasLegalMove(board, replies, other)) move.flags |= kMoveMate;
    }
    UnmakeMove(move, board);
  }
}

void MakeMove(MoveRecord& move, Board88& board) {
  const int from = move.from;
  const int to = move.to;
  if (from == to) return;
  const bool pocket = to == kPocketSquare;
  // A damaged record never writes outside the squares.
  if (!OnBoard(from) || (!pocket && !OnBoard(to))) return;
  move.undoCastling = board.sq[kCastlingIndex];
  move.undoEnPassant = board.sq[kDoubleStepIndex];
  move.capturedSquare = move.to;
  if (pocket) {
    move.capturedSquare = move.from;
    move.capturedPiece = board.sq[from];
  } else {
    move.capturedPiece = board.sq[to];
  }
  const int piece = board.sq[from];
  if (!pocket) board.sq[to] = static_cast<std::uint8_t>(piece);
  UpdateCastlingRights(board, from, to);
  board.sq[from] = 0;
  if (move.flags & kMoveEnPassant) {
    const int square = to + (ColourOf(piece) == kWhite ? 16 : -16);
    if (OnBoard(square)) {
      move.capturedSquare = static_cast<std::uint8_t>(square);
      move.capturedPiece = board.sq[square];
      board.sq[square] = 0;
    }
  }
  board.sq[kDoubleStepIndex] = kNoSquare;
  if (pocket) return;
  if (KindOf(piece) == kPawn && std::abs(to - from) == 32)
    board.sq[kDoubleStepIndex] = static_cast<std::uint8_t>(to);
  if (KindOf(piece) == kKing) {
    board.sq[ColourOf(piece) == kWhite ? kWhiteKingIndex : kBlackKingIndex] =
        static_cast<std::uint8_t>(to);
    if ((move.flags & kMoveKingCastle) && OnBoard(to + 1) && OnBoard(from + 1)) {
      board.sq[from + 1] = board.sq[to + 1];
      board.sq[to + 1] = 0;
    } else if ((move.flags & kMoveQueenCastle) && OnBoard(to - 2) && OnBoard(from - 1)) {
      board.sq[from - 1] = board.sq[to - 2];
      board.sq[to - 2] = 0;
    }
  }
  if (move.flags & kMovePromotion)
    board.sq[to] = static_cast<std::uint8_t>(ColourOf(piece) | (move.flags & kPromotionKindMask));
}

void UnmakeMove(const MoveRecord& move, Board88& board) {
  const int from = move.from;
  const int to = move.to;
  if (from == to) return;
  if (!OnBoard(from) || !OnBoard(move.capturedSquare) || (to != kPocketSquare && !OnBoard(to)))
    return;
  if (to == kPocketSquare) {
    board.sq[move.capturedSquare] = move.capturedPiece;
    board.sq[kCastlingIndex] = move.undoCastling;
    board.sq[kDoubleStepIndex] = move.undoEnPassant;
    return;
  }
  board.sq[from] = board.sq[to];
  board.sq[to] = 0;
  board.sq[move.capturedSquare] = move.capturedPiece;
  board.sq[kCastlingIndex] = move.undoCastling;
  board.sq[kDoubleStepIndex] = move.undoEnPassant;
  const int piece = board.sq[from];
  if (KindOf(piece) == kKing)
    board.sq[ColourOf(piece) == kWhite ? kWhiteKingIndex : kBlackKingIndex] =
        static_cast<std::uint8_t>(from);
  if (move.flags & kMovePromotion)
    board.sq[from] = static_cast<std::uint8_t>(ColourOf(piece) | kPawn);
  if ((move.flags & kMoveKingCastle) && OnBoard(to + 1) && OnBoard(from + 1)) {
    board.sq[to + 1] = board.sq[from + 1];
    board.sq[from + 1] = 0;
  } else if ((move.flags & kMoveQueenCastle) && OnBoard(to - 2) && OnBoard(from - 1)) {
    board.sq[to - 2] = board.sq[from - 1];
    board.sq[from - 1] = 0;
  }
}

void UpdateCastlingRights(Board88& board, int from, int to) {
  std::uint8_t& rights = board.sq[kCastlingIndex];
  for (int square : {to, from}) {
    switch (square) {
      case kSquareA8:
        rights &= static_cast<std::uint8_t>(~kBlackQueenSide);
        break;
      case kSquareE8:
        rights &= static_cast<std::uint8_t>(~(kBlackQueenSide | kBlackKingSide));
        break;
      case kSquareH8:
        rights &= static_cast<std::uint8_t>(~kBlackKingSide);
        break;
      case kSquareA1:
        rights &= static_cast<std::uint8_t>(~kWhiteQueenSide);
        break;
      case kSquareE1:
        rights &= static_cast<std::uint8_t>(~(kWhiteQueenSide | kWhiteKingSide));
        break;
      case kSquareH1:
        rights &= static_cast<std::uint8_t>(~kWhiteKingSide);
        break;
      default:
        break;
    }
  }
}

int FindAttackers(const Board88& board, int square, int colour, int max, std::uint8_t& lastSquare) {
  lastSquare = kNoSquare;
  int count = 0;
  if (!OnBoard(square) || max <= 0) return 0;
  const int knight = colour | kKnight;
  for (int ray = 0; ray < 8; ++ray) {
    const int jump = square + kKnightSteps[ray];
    if (OnBoard(jump) && board.sq[jump] == knight) {
      lastSquare = static_cast<std::uint8_t>(jump);
      if (++count >= max) return count;
    }
    const int step = kRaySteps[ray];
    int distance = 0;
    for (int at = square + step; OnBoard(at); at += step) {
      ++distance;
      const int piece = board.sq[at];
      if (ColourOf(piece) == 0) continue;
      if (ColourOf(piece) != colour) break;
      if (!AttacksAlongRay(piece, ray, distance)) break;
      lastSquare = static_cast<std::uint8_t>(at);
      if (++count >= max) return count;
    }
  }
  return count;
}

namespace {

// For every square byte and ray: whether such a piece standing next to a
// square on that ray (first) or further out (second) attacks it; what
// AttacksAlongRay answers, looked up without a branch per kind.
struct RayAttackTable {
  bool next[256][8] = {};
  bool far[256][8] = {};
};

constexpr RayAttackTable MakeRayAttackTable() {
  RayAttackTable table;
  for (int piece = 0; piece < 256; ++piece) {
    for (int ray = 0; ray < 8; ++ray) {
      table.next[piece][ray] = AttacksAlongRay(piece, ray, 1);
      table.far[piece][ray] = AttacksAlongRay(piece, ray, 2);
    }
  }
  return table;
}

constexpr RayAttackTable kRayAttacks = MakeRayAttackTable();

}  // namespace

bool IsSquareAttacked(const Board88& board, int square, int colour) {
  // FindAttackers with a limit of one, written out: it answers every legality
  // and check test.
  if (!OnBoard(square)) return false;
  const int knight = colour | kKnight;
  for (const int step : kKnightSteps) {
    const int jump = square + step;
    if (OnBoard(jump) && board.sq[jump] == knight) return true;
  }
  for (int ray = 0; ray < 8; ++ray) {
    const int step = kRaySteps[ray];
    int at = square + step;
    if (!OnBoard(at)) continue;
    int piece = board.sq[at];
    if (ColourOf(piece) != 0) {
      if (ColourOf(piece) == colour && kRayAttacks.next[piece][ray]) return true;
      continue;
    }
    for (at += step; OnBoard(at); at += step) {
      piece = board.sq[at];
      if (ColourOf(piece) == 0) continue;
      if (ColourOf(piece) == colour && kRayAttacks.far[piece][ray]) return true;
      break;
    }
  }
  return false;
}

int CountAttackers(const Board88& board, int square, int colour) {
  std::uint8_t last = kNoSquare;
  return FindAttackers(board, square, colour, 100, last);
}

bool IsInCheck(const Board88& board, int side) {
  const int king = board.sq[side == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  if (!OnBoard(king)) return false;
  return IsSquareAttacked(board, king, OtherSide(side));
}

bool PlainMoveGivesCheck(const Board88& after, int from, int to, int side) {
  const int king = after.sq[side == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  if (!OnBoard(king)) return false;
  const int enemy = OtherSide(side);
  // The attack test of IsSquareAttacked on the one line from the king through
  // square, when there is such a line.
  const auto lineChecks = [&](int square) {
    const int step = LineStep(king, square);
    if (step == 0) return false;
    int ray = 0;
    while (kRaySteps[ray] != step)
      ++ray;
    int at = king + step;
    int piece = after.sq[at];
    if (ColourOf(piece) != 0) return ColourOf(piece) == enemy && kRayAttacks.next[piece][ray];
    for (at += step; OnBoard(at); at += step) {
      piece = after.sq[at];
      if (ColourOf(piece) == 0) continue;
      return ColourOf(piece) == enemy && kRayAttacks.far[piece][ray];
    }
    return false;
  };
  // Only the piece now on to can check by a jump, and only the lines through
  // to and through the emptied from can have changed.
  if (after.sq[to] == (enemy | kKnight)) {
    for (const int step : kKnightSteps)
      if (king + step == to) return true;
  }
  return lineChecks(to) || lineChecks(from);
}

int CountCheckingPieces(const Board88& board, int side) {
  const int king = board.sq[side == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  if (!OnBoard(king)) return 0;
  return CountAttackers(board, king, OtherSide(side));
}

std::int32_t PositionHash(const Board88& board) {
  // Only colour and kind count: a byte with other bits set hashes as the
  // piece its low bits name, as the colour and kind tests read it.
  std::uint32_t hash = 0;
  for (int row = 0; row < 8; ++row) {
    if constexpr (std::endian::native == std::endian::little) {
      // A row's eight bytes in one load, the squares taken out by shifts.
      std::uint64_t line;
      std::memcpy(&line, board.sq + row * 16, 8);
      for (int file = 0; file < 8; ++file)
        hash ^= kPieceHashTable.value[(line >> (8 * file)) & 0x3F][row * 8 + file];
    } else {
      for (int file = 0; file < 8; ++file)
        hash ^= kPieceHashTable.value[board.sq[row * 16 + file] & 0x3F][row * 8 + file];
    }
  }
  return static_cast<std::int32_t>(hash);
}

void PrepareLegalityProbe(const Board88& board, int side, LegalityProbe& probe) {
  probe = LegalityProbe{};
  probe.side = side;
  const int king = board.sq[side == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  if (!OnBoard(king)) return;
  probe.king = king;
  const int enemy = OtherSide(side);
  const int knight = enemy | kKnight;
  for (int step : kKnightSteps) {
    const int jump = king + step;
    if (OnBoard(jump) && board.sq[jump] == knight) {
      ++probe.checkers;
      probe.checkSquare = jump;
    }
  }
  for (int ray = 0; ray < 8; ++ray) {
    const int step = kRaySteps[ray];
    int distance = 0;
    int at = king + step;
    for (; OnBoard(at); at += step) {
      ++distance;
      if (ColourOf(board.sq[at]) != 0) break;
    }
    if (!OnBoard(at)) continue;
    const int piece = board.sq[at];
    const int colour = ColourOf(piece);
    if (colour == enemy) {
      if (AttacksAlongRay(piece, ray, distance)) {
        ++probe.checkers;
        probe.checkSquare = at;
        probe.checkDir = distance > 1 ? step : 0;
      }
      continue;
    }
    if (colour != side) continue;
    // An own piece: is an enemy slider of this line right behind it?
    int behind = at + step;
    while (OnBoard(behind) && ColourOf(board.sq[behind]) == 0)
      behind += step;
    if (!OnBoard(behind)) continue;
    const int slider = board.sq[behind];
    if (ColourOf(slider) == enemy && KindOf(slider) != kKing && KindOf(slider) != kPawn &&
        AttacksAlongRay(slider, ray, 2)) {
      probe.pinSquare[probe.pinCount] = static_cast<std::uint8_t>(at);
      probe.pinDir[probe.pinCount] = static_cast<std::int8_t>(step);
      ++probe.pinCount;
    }
  }
}

bool IsMoveLegal(Board88& board, const MoveRecord& move, const LegalityProbe& probe) {
  const int from = move.from;
  const int to = move.to;
  const int side = probe.side;
  if (from == to || !OnBoard(from) || !OnBoard(to) || ColourOf(board.sq[from]) != side ||
      (move.flags & (kMoveEnPassant | kMoveKingCastle | kMoveQueenCastle)))
    return IsLegalByMaking(board, move, side);

  const int piece = board.sq[from];
  if (KindOf(piece) == kKing) {
    // The king's own square after the move is the one tested.
    const std::uint8_t captured = board.sq[to];
    board.sq[to] = static_cast<std::uint8_t>(piece);
    board.sq[from] = 0;
    const bool attacked = IsSquareAttacked(board, to, OtherSide(side));
    board.sq[from] = static_cast<std::uint8_t>(piece);
    board.sq[to] = captured;
    return !attacked;
  }
  const int king = probe.king;
  if (king < 0) return true;
  if (probe.checkers >= 2) return false;
  for (int i = 0; i < probe.pinCount; ++i) {
    if (probe.pinSquare[i] == from) {
      if (to == king || LineStep(king, to) != probe.pinDir[i]) return false;
      break;
    }
  }
  if (probe.checkers == 0) return true;
  if (to == probe.checkSquare) return true;
  if (probe.checkDir == 0 || to == king) return false;
  return LineStep(king, to) == probe.checkDir &&
         std::abs(to - king) < std::abs(probe.checkSquare - king);
}

void CompleteMoveFlags(const Board88& board, int side, MoveRecord* moves, int count) {
  Board88 copy = board;
  MoveList& legal = t_scratchSequence;
  for (int i = 0; i < count; ++i) {
    GenerateLegalMoves(copy, legal, side);
    const std::uint16_t index = FindMove(moves[i], legal);
    if (index >= legal.count) {
      moves[i].flags = kMoveNotFound;
      return;
    }
    moves[i].flags = legal.moves[index].flags;
    MakeMove(moves[i], copy);
    side = OtherSide(side);
  }
}

bool PositionsEqual(const Board88& a, const Board88& b, int side) {
  for (int row = 0; row < 8; ++row) {
    for (int file = 0; file < 8; ++file) {
      if (a.sq[SquareOf(row, file)] != b.sq[SquareOf(row, file)]) return false;
    }
  }
  Board88 copyA = a;
  Board88 copyB = b;
  GenerateLegalMoves(copyA, t_scratchSequence, side);
  GenerateLegalMoves(copyB, t_scratchCompare, side);
  return t_scratchSequence.count == t_scratchCompare.count;
}

int GameEndState(const Board88& board, int legalCount, int side) {
  if (legalCount != 0) return 0;
  return IsInCheck(board, side) ? 2 : 3;
}

}  // namespace qv
