// The tactical map: one record per square of what threatens what on a
// position, and the small board helpers the commentary shares. The annotator,
// the coach overlays and the move explanations all judge a position through
// it.
//
// Every function works on its own copy of the position and keeps its move
// lists on its own stack, and a map owns its link lists: two threads (the
// annotator and the board's overlays) may build maps at the same time. Long
// loops call AnnotatorYield (chess/notation.h), the idle hook of the thread's
// long text job, which does nothing unless the annotator set one.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "chess/board.h"

namespace qv {

// --- directions and values ---

// Ray steps by index 1..8 (0 unused): towards rank 8, the h-file, rank 1, the
// a-file, then the diagonals towards h8, h1, a1 and a8. 1-4 are the rook's
// rays, 5-8 the bishop's.
inline constexpr std::array<int, 9> kRayStep = {0, -16, 1, 16, -1, -15, 17, 15, -17};
// Knight jumps by index 1..8 (0 unused).
inline constexpr std::array<int, 9> kKnightJump = {0, -31, 18, 31, -18, -14, 33, 14, -33};
// Piece values by kind (king, queen, rook, bishop, knight, pawn); the king's
// 255 makes any capture of it a win.
inline constexpr std::array<int, 6> kPieceValue = {255, 9, 5, 3, 3, 1};

// Value of the piece byte's kind; an empty square counts as a pawn (the
// captured piece of an en-passant capture).
int PieceValue(int piece);

// --- the map ---

// Flags of a square's record. Each refers to the piece standing on the square,
// whatever its colour.
enum MapFlag : std::uint16_t {
  kMapWinnable = 0x0001,   // an enemy capture of it wins material; the king: in check
  kMapFreeMover = 0x0002,  // it has a move that uncovers nothing
  kMapPinned = 0x0004,  // a move of it uncovers a winning capture of a piece worth as much or more
  kMapSkewered = 0x0008,   // a move of it uncovers a winning capture of a piece worth less
  kMapRescuable = 0x0010,  // some move of its side leaves it not winnable, or it wins back as much
  kMapPassed = 0x0020,     // passed pawn
  kMapPromotionReady = 0x0040,    // pawn on its seventh rank that can go on
  kMapIsolated = 0x0080,          // isolated pawn
  kMapAttacked = 0x0100,          // the other side has a legal capture onto it (not en passant)
  kMapEnPassantTarget = 0x0200,   // the other side has a legal en-passant capture onto it
  kMapEnPassantWinnable = 0x0400  // ... and that capture wins material
};

// The castling entries of the map: off-board records whose flags are 1 when
// that castling is legal now.
enum CastlingEntry : int {
  kWhiteShortCastleEntry = 8,
  kWhiteLongCastleEntry = 9,
  kBlackShortCastleEntry = 10,
  kBlackLongCastleEntry = 11
};

// One link of a square's lists; 255 means none. In an attacker link origin is
// the capturing piece, and for an en-passant capture beyond is the capture
// square. Once pins are marked, the attacker link that pins or skewers the
// square's piece carries pinner = its own square and beyond = the square of
// the piece behind.
struct FeatureLink {
  std::uint8_t origin = kNoSquare;
  std::uint8_t pinner = kNoSquare;
  std::uint8_t beyond = kNoSquare;

  bool operator==(const FeatureLink&) const = default;
};

struct SquareFeatures {
  std::uint16_t flags = 0;
  std::vector<FeatureLink> attackers;  // newest first
  std::vector<FeatureLink> replies;    // recaptures onto the square, newest first
};

// One record per 0x88 index. Maps are values: they may be copied, and they
// free their lists themselves.
struct TacticalMap {
  std::array<SquareFeatures, 128> squares;

  SquareFeatures& operator[](int square) { return squares[static_cast<std::size_t>(square)]; }
  const SquareFeatures& operator[](int square) const {
    return squares[static_cast<std::size_t>(square)];
  }
  bool Has(int square, std::uint16_t bits) const { return (squares[square].flags & bits) != 0; }
};

// Zero all 128 records (flags and lists).
void ClearTacticalMap(TacticalMap& map);
// Empty both lists of every on-board record; the flags stay.
void FreeTacticalMap(TacticalMap& map);
// Clear the bits on every on-board record.
void ClearMapFlags(TacticalMap& map, std::uint16_t bits);

// --- capture outcome ---

enum CaptureOutcome : std::uint16_t {
  kCaptureUndefended = 1,  // nothing recaptures (or the king is taken)
  kCaptureGainsValue = 2,  // a recapture exists, but the piece taken is worth more
  kCaptureEven = 4,        // a recapture exists, equal values
  kCaptureLosesValue = 8   // a recapture exists, the piece taken is worth less
};
constexpr bool CaptureWins(std::uint16_t outcome) {
  return outcome == kCaptureUndefended || outcome == kCaptureGainsValue;
}

// What the capture move (pseudo-legal, on the board) comes to.
std::uint16_t ClassifyCapture(const Board88& board, const MoveRecord& move);
// The same, and every recapture onto the target is pushed to the front of
// replies as {reply origin, 255, target}.
std::uint16_t ClassifyCaptureWithReplies(const Board88& board, const MoveRecord& move,
                                         std::vector<FeatureLink>& replies);

// --- filling the map (colour is 16 or 32; the map is cleared by the caller) ---

// Threats against colour's pieces from the other colour's legal captures.
void MarkAttackedPieces(const Board88& board, int colour, TacticalMap& map);
// The same, with every capture's recaptures in the target's replies list.
void MarkCapturesWithReplies(const Board88& board, int colour, TacticalMap& map);
// Pins, skewers and free movers of colour's pieces. Needs the attacker links
// of MarkAttackedPieces for colour: a pin is recorded only where the pinning
// piece already has a legal capture of the front piece.
void MarkPinsAndSkewers(const Board88& board, int colour, TacticalMap& map);
// Rescuable flags of colour's pieces.
void MarkRescuablePieces(const Board88& board, int colour, TacticalMap& map);
// Pawn flags of both colours.
void MarkPassedPawns(const Board88& board, TacticalMap& map);
void MarkIsolatedPawns(const Board88& board, TacticalMap& map);
void MarkPromotionCandidates(const Board88& board, TacticalMap& map);
// The four castling entries (cleared first).
void MarkCastlingOptions(TacticalMap& map, const Board88& board);

// The full map of a position with mover to move, as the annotator builds it:
// threats against both sides, pins of both, pawn flags, the rescuable pieces
// of the side not to move and the castling entries. The map is cleared first.
void BuildTacticalMap(const Board88& board, int mover, TacticalMap& map);

// Makes the map of the position after a move ready to serve as the map before
// the next move of a line (mover is the side to move next): lists emptied,
// rescuable flags renewed for the side not to move, castling entries renewed.
void RenewTacticalMap(const Board88& board, int mover, TacticalMap& map);

// --- board helpers ---

// 1..8: the first ray (in table order) that leads from from to to; 0 when none.
int RayDirection(int from, int to);
// Steps along ray dir from from to to.
int RayDistance(int from, int to, int dir);
// The piece's home square (any rank-2 / rank-7 square for pawns).
bool IsOnStartSquare(int piece, int square);
// Rank 1, rank 8, the a-file or the h-file.
bool IsEdgeSquare(int square);
bool IsCornerSquare(int square);
// Pieces of a colour by kind (king counted too).
void CountPiecesByKind(const Board88& board, int colour, std::array<int, 6>& counts);
int CountPresentKinds(const std::array<int, 6>& counts);
// The kind of a piece byte; pawn for an empty square.
int CapturedKind(int piece);
// file 0..7 (a..h)
bool IsFileEmpty(const Board88& board, int file);
// The file is empty and every other file holds a piece.
bool IsOnlyEmptyFile(const Board88& board, int file);
bool IsCheckmated(const Board88& board, int colour);
bool IsStalemated(const Board88& board, int colour);
// Make the move, test the opponent of the moved piece, unmake. A move flagged
// illegal gives neither.
bool GivesMate(const Board88& board, const MoveRecord& move);
bool GivesStalemate(const Board88& board, const MoveRecord& move);
// No queen, rook or pawn and at most one bishop or knight on the board.
bool IsInsufficientMaterial(const Board88& board);

}  // namespace qv
