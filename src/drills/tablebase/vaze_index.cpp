/*
 * Turns a position into a material signature and an entry number in the table for that material.
 * VazeIndex runs the steps on one VazePosition in place: signature, piece order, en-passant mark,
 * canonical form, offset. Each step relies on the one before, and VazeSetOffset throws when the
 * first king is not where VazeCanonical puts it. Changing the piece order, a mirror rule or a
 * tie-break moves entries, so tables already written would no longer match.
 */
#include "drills/tablebase/vaze_index.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "drills/tablebase/tablebase_guard.h"

namespace qv::tb {

namespace {

// Group of a piece letter in the signature: P N B R Q; -1 for kings.
int SignatureGroup(char letter) {
  switch (std::toupper(static_cast<unsigned char>(letter))) {
    case 'P':
      return 0;
    case 'N':
      return 1;
    case 'B':
      return 2;
    case 'R':
      return 3;
    case 'Q':
      return 4;
    default:
      return -1;
  }
}

bool IsUpper(char letter) {
  return letter >= 'A' && letter <= 'Z';
}

int RankOf(int square) {
  return square >> 3;
}
int FileOf(int square) {
  return square & 7;
}
int Transposed(int square) {
  return FileOf(square) * 8 + RankOf(square);
}
// Orders the squares of pieces with equal letters while the a1-h8 diagonal
// is still free: a square and its mirror image in the diagonal share a key.
int DiagonalKey(int square) {
  // b1 (rank 0, file 1) and a2 (rank 1, file 0) both give key 1.
  const int r = RankOf(square);
  const int f = FileOf(square);
  return 8 * std::min(r, f) + std::max(r, f);
}

// Of two squares that mirror each other in the diagonal (equal keys) the one
// below it comes first: it decides the diagonal without a transpose, so both
// mirror images of a position reach the same offset.
bool DiagonalSmaller(int a, int b) {
  if (DiagonalKey(a) != DiagonalKey(b)) return DiagonalKey(a) < DiagonalKey(b);
  return FileOf(a) > RankOf(a) && FileOf(b) < RankOf(b);
}

bool HasPawns(const VazePosition& p) {
  for (int i = 0; i < kMaxVazeMen && p.pieces[i] != 0; ++i)
    if (p.pieces[i] == 'P' || p.pieces[i] == 'p') return true;
  return false;
}

void MapSquares(VazePosition& p, int menCount, int (*map)(int)) {
  for (int i = 0; i < menCount; ++i)
    p.squares[i] = static_cast<std::uint8_t>(map(p.squares[i]));
}

// Slots of the first king without pawns: the triangle a1-d1-d4; -1 elsewhere.
constexpr int kTriangleSlot[64] = {
    0,  1,  2,  3,  -1, -1, -1, -1,  //
    -1, 4,  5,  6,  -1, -1, -1, -1,  //
    -1, -1, 7,  8,  -1, -1, -1, -1,  //
    -1, -1, -1, 9,  -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1,  //
    -1, -1, -1, -1, -1, -1, -1, -1,  //
};

}  // namespace

// Counting stops at the first zero letter, so the men must be packed from index 0.
int VazeMenCount(const VazePosition& position) {
  int n = 0;
  while (n < kMaxVazeMen && position.pieces[n] != 0)
    ++n;
  return n;
}

std::int32_t VazeSignature(const VazePosition& position) {
  std::int32_t signature = position.upperToMove != 0 ? kUpperToMoveBit : 0;
  const int n = VazeMenCount(position);
  for (int i = 0; i < n; ++i) {
    const int group = SignatureGroup(position.pieces[i]);
    if (group < 0) continue;
    // An upper-case queen counts at bit 24 (group 4), a lower-case rook at bit 21 (group 3 plus
    // 3).
    const int shift = 6 * group + (IsUpper(position.pieces[i]) ? 0 : 3);
    const std::int32_t count = ((signature >> shift) & 7) + 1;
    signature = (signature & ~(7 << shift)) | ((count & 7) << shift);
  }
  return signature;
}

std::string TablebaseFileName(std::int32_t signature) {
  static constexpr char kLetters[] = "QRBNP";
  static constexpr int kGroups[] = {4, 3, 2, 1, 0};
  std::string name;
  // The first pass reads the upper side's counts, the second the lower side's, three bits higher.
  for (int half = 0; half < 2; ++half) {
    name += 'K';
    for (int i = 0; i < 5; ++i) {
      const int count = (signature >> (6 * kGroups[i] + 3 * half)) & 7;
      name.append(static_cast<std::size_t>(count), kLetters[i]);
    }
  }
  // Both kings are included in the 7 letters, which leaves room for five other men.
  if (name.size() > 7) return {};
  name.resize(7, '_');
  name += (signature & kUpperToMoveBit) != 0 ? 'W' : 'B';
  return name;
}

VazePosition VazeSwapColours(const VazePosition& position) {
  VazePosition swapped = position;
  const int n = VazeMenCount(position);
  for (int i = 0; i < n; ++i) {
    const char c = position.pieces[i];
    swapped.pieces[i] =
        IsUpper(c) ? static_cast<char>(std::tolower(c)) : static_cast<char>(std::toupper(c));
    // XOR with 56 flips the rank and keeps the file: a2 (8) becomes a7 (48).
    swapped.squares[i] = static_cast<std::uint8_t>(position.squares[i] ^ 56);
  }
  swapped.upperToMove = position.upperToMove != 0 ? 0 : 1;
  swapped.enPassant = position.enPassant < 0 ? -1 : (position.enPassant ^ 56);
  return swapped;
}

void VazeOrderPieces(VazePosition& position) {
  const char* order = position.upperToMove != 0 ? "KQRBNPkqrbnp" : "kqrbnpKQRBNP";
  const int n = VazeMenCount(position);
  VazePosition ordered = position;
  int k = 0;
  // One pass over the men per letter keeps equal letters in their given order.
  for (const char* letter = order; *letter != 0; ++letter) {
    for (int i = 0; i < n; ++i) {
      if (position.pieces[i] != *letter) continue;
      ordered.pieces[k] = position.pieces[i];
      ordered.squares[k] = position.squares[i];
      ++k;
    }
  }
  // Letters outside the order text cannot come from a position; they keep
  // their place at the end so that nothing is lost.
  for (int i = 0; i < n; ++i) {
    if (std::strchr(order, position.pieces[i]) != nullptr) continue;
    ordered.pieces[k] = position.pieces[i];
    ordered.squares[k] = position.squares[i];
    ++k;
  }
  position = ordered;
}

void VazeMarkEnPassant(VazePosition& position) {
  const int e = position.enPassant;
  if (e < 0) return;
  const int n = VazeMenCount(position);
  const char pawn = position.upperToMove != 0 ? 'p' : 'P';
  // The pawn stands one rank beyond the en-passant square, seen from the side to move. With the
  // upper side to move and d6 (43) given, it is on d5 (35) and goes to d1 (3); with the lower side
  // to move and e3 (20), it goes from e4 (28) to e1 (4). This must run before VazeCanonical, which
  // mirrors the squares but not enPassant.
  const int from = position.upperToMove != 0 ? e - 8 : e + 8;
  const int shift = position.upperToMove != 0 ? 32 : 24;
  for (int i = 0; i < n; ++i) {
    if (position.pieces[i] == pawn && position.squares[i] == from) {
      position.squares[i] = static_cast<std::uint8_t>(from - shift);
      return;
    }
  }
}

void VazeCanonical(VazePosition& position) {
  const int n = VazeMenCount(position);
  if (n == 0) return;
  // A king on e8 (60) goes to d8 (59) here and, without pawns, on to d1 (3) below. Every man is
  // mapped along with it, so the position stays the same up to symmetry.
  if (FileOf(position.squares[0]) >= 4) MapSquares(position, n, [](int s) { return s ^ 7; });
  // Pawns move in one direction, so with pawns only the left-right mirror keeps the value; the
  // rank flip and the transpose are ruled out.
  bool diagonalOpen = !HasPawns(position);
  if (diagonalOpen && RankOf(position.squares[0]) >= 4)
    MapSquares(position, n, [](int s) { return s ^ 56; });
  // Selection sort within equal letters, combined with settling the diagonal. While it is open,
  // all men before i stand on the diagonal, so a transpose leaves them in place. The first man off
  // the diagonal is brought below it (file above rank), which fixes the orientation; from then on
  // equal letters are sorted by plain square number.
  for (int i = 0; i < n; ++i) {
    int best = i;
    for (int j = i + 1; j < n; ++j) {
      if (position.pieces[j] != position.pieces[i]) continue;
      const bool smaller = diagonalOpen
                               ? DiagonalSmaller(position.squares[j], position.squares[best])
                               : position.squares[j] < position.squares[best];
      if (smaller) best = j;
    }
    std::swap(position.squares[i], position.squares[best]);
    if (!diagonalOpen) continue;
    const int s = position.squares[i];
    if (FileOf(s) < RankOf(s)) MapSquares(position, n, Transposed);
    if (FileOf(position.squares[i]) > RankOf(position.squares[i])) diagonalOpen = false;
  }
}

void VazeSetOffset(VazePosition& position) {
  const int n = VazeMenCount(position);
  if (n == 0) throw TablebaseFailure("VazeSetOffset: no pieces");
  const int s0 = position.squares[0];
  std::uint64_t offset = 0;
  if (HasPawns(position)) {
    if (s0 > 63 || FileOf(s0) >= 4) throw TablebaseFailure("VazeSetOffset: s0 >= 32");
    // Files a-d give 4 slots per rank: b3 (rank 2, file 1) is slot 9.
    offset = static_cast<std::uint64_t>(4 * RankOf(s0) + FileOf(s0));
  } else {
    if (s0 > 63 || kTriangleSlot[s0] < 0) throw TablebaseFailure("VazeSetOffset: s0 >= 10");
    offset = static_cast<std::uint64_t>(kTriangleSlot[s0]);
  }
  // The squares act as base-64 digits after the king's slot: slot 3 with men on a1 (0) and h8 (63)
  // gives (3 * 64 + 0) * 64 + 63 = 12351. The order of the men is therefore part of the address.
  for (int i = 1; i < n; ++i)
    offset = offset * 64 + (position.squares[i] & 63);
  position.offset = offset;
}

// The men include both kings: three without pawns give 10 * 64 * 64 = 40960 entries, one above the
// highest offset. Seven with pawns give 2^41, which needs the 64-bit type. The pawn test must
// agree with HasPawns in VazeSetOffset.
std::uint64_t VazeTableSize(std::int32_t signature, int men) {
  std::uint64_t size = (signature & kPawnMask) != 0 ? 32 : 10;
  for (int i = 1; i < men; ++i)
    size *= 64;
  return size;
}

void VazeIndex(VazePosition& position) {
  // Taken before the men are moved around, though it depends only on the letters and the side to
  // move, not on squares or order.
  position.signature = VazeSignature(position);
  VazeOrderPieces(position);
  VazeMarkEnPassant(position);
  VazeCanonical(position);
  VazeSetOffset(position);
}

}  // namespace qv::tb
