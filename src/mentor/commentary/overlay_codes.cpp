/*
 * Turns tactical facts about a position into short text codes for squares and arrows: a square is
 * two characters such as e4, and an arrow is a letter followed by two squares, such as Xd1h5. The
 * functions that take a board build their own map, attack table or legal-move list, pick squares
 * or links from it and append the codes in a fixed order; nothing is kept between calls. The
 * reading functions cut such text apart by width alone, so the two-character and five-character
 * sizes must stay the same on both sides.
 */
#include "mentor/commentary/overlay_codes.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

namespace {

// Rows count down from rank 8, so the row is subtracted: file 4 and row 4 give 'a' + 4 and '8' -
// 4, which is e4.
void AppendSquare(std::string& out, int square) {
  out += static_cast<char>('a' + FileOf(square));
  out += static_cast<char>('8' - RowOf(square));
}

void AppendArrow(std::string& out, char letter, int from, int to) {
  out += letter;
  AppendSquare(out, from);
  AppendSquare(out, to);
}

// Legal moves of side on a copy of the board (check and mate flags set).
void LegalMoves(const Board88& board, int side, MoveList& moves) {
  Board88 work = board;
  GenerateLegalMoves(work, moves, side);
}

// The destinations of side's legal moves (of the piece on from, or all when
// from < 0) in board order a8..h1, a square once per move that reaches it.
std::vector<int> Destinations(const MoveList& moves, int from) {
  std::vector<int> squares;
  for (const MoveRecord& move : moves) {
    if ((from < 0 || move.from == from) && OnBoard(move.to)) squares.push_back(move.to);
  }
  // The 0x88 index rises from 0 on a8 to 119 on h1, so sorting by number gives board order. It
  // also puts repeats side by side, which DangerSquares depends on.
  std::stable_sort(squares.begin(), squares.end());
  return squares;
}

int Sign(int value) {
  return (value > 0) - (value < 0);
}

// 0..7 in the order north, north-east, east, south-east, south, south-west,
// west, north-west; -1 for the square itself.
int CompassIndex(int from, int to) {
  const int file = Sign(FileOf(to) - FileOf(from));
  const int rank = Sign(RowOf(from) - RowOf(to));  // rows count down from rank 8
  static constexpr int kIndex[3][3] = {
      // rank -1, 0, +1 by file -1, 0, +1
      {5, 6, 7},
      {4, -1, 0},
      {3, 2, 1},
  };
  // The file sign picks the line of the table and the rank sign the column. From e4 to g6 both are
  // +1, so entry [2][2] gives 1, north-east. Only signs count, so a square off the exact line,
  // such as f6, gets the same direction.
  return kIndex[file + 1][rank + 1];
}

int Reach(int from, int to) {
  // The larger of the two gaps, which on a straight or diagonal line is the number of squares
  // travelled.
  return std::max(std::abs(FileOf(to) - FileOf(from)), std::abs(RowOf(to) - RowOf(from)));
}

// The farthest of the destinations per compass direction, in compass order.
std::vector<int> Farthest(int from, const std::vector<int>& destinations) {
  int best[8];
  std::fill(std::begin(best), std::end(best), -1);
  for (int to : destinations) {
    const int index = CompassIndex(from, to);
    if (index < 0) continue;
    // Only a greater distance replaces the kept square, so of two equally far ones in a direction
    // the first in the list stays.
    if (best[index] < 0 || Reach(from, to) > Reach(from, best[index])) best[index] = to;
  }
  std::vector<int> kept;
  for (int square : best) {
    if (square >= 0) kept.push_back(square);
  }
  return kept;
}

bool MatchesKind(std::uint16_t flags, int kind) {
  switch (kind) {
    case kMapKindDefended:
      // Either sort of attack qualifies, and either sort of winnable mark rules the square out, so
      // no square is both defended and winnable.
      return (flags & (kMapAttacked | kMapEnPassantTarget)) &&
             !(flags & (kMapWinnable | kMapEnPassantWinnable));
    case kMapKindWinnable:
      return (flags & (kMapWinnable | kMapEnPassantWinnable)) != 0;
    case kMapKindPinned:
      return (flags & kMapPinned) != 0;
    case kMapKindSkewered:
      return (flags & kMapSkewered) != 0;
    case kMapKindPassed:
      return (flags & kMapPassed) != 0;
    case kMapKindIsolated:
      return (flags & kMapIsolated) != 0;
    case kMapKindPromotionReady:
      return (flags & kMapPromotionReady) != 0;
    case kMapKindReplies:
      return (flags & (kMapAttacked | kMapEnPassantTarget)) != 0;
    default:
      return false;
  }
}

// The token squares of one link of a square's list (see MapSquareTokens).
std::vector<int> TokenSquares(const FeatureLink& link, int square) {
  std::vector<int> squares;
  // A pin from e1 through e4 to e8 without an origin gives e1, e4, e8. An en-passant capture by a
  // pawn on e5 of a pawn on d5 gives e5, d6, leaving out the square of the captured pawn.
  squares.push_back(link.origin != kNoSquare ? link.origin : link.pinner);
  // A link with a beyond square and no pinner is an en-passant capture or a
  // recapture: its beyond square is where the capturing piece lands.
  const bool landsBeyond = link.beyond != kNoSquare && link.pinner == kNoSquare;
  if (!landsBeyond) squares.push_back(square);
  if (link.beyond != kNoSquare) squares.push_back(link.beyond);
  return squares;
}

// Arrows from the first two squares of every token of a kind.
void TokenArrows(const TacticalMap& map, int kind, char letter, std::string& out) {
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || !MatchesKind(map[square].flags, kind)) continue;
    const auto& links = kind == kMapKindReplies ? map[square].replies : map[square].attackers;
    for (const FeatureLink& link : links) {
      const std::vector<int> squares = TokenSquares(link, square);
      // A third square, the one behind a pinned piece, is not drawn here; PinLegs draws that leg.
      if (squares.size() >= 2 && OnBoard(squares[0]) && OnBoard(squares[1]))
        AppendArrow(out, letter, squares[0], squares[1]);
    }
  }
}

// "C" pinner to pinned and "D" pinned to the piece behind, for every link of
// a kind-3 or kind-4 square that carries the pin.
std::string PinLegs(const Board88& board, int colour, int kind) {
  TacticalMap map;
  MarkAttackedPieces(board, colour, map);
  MarkPinsAndSkewers(board, colour, map);
  std::string out;
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || !MatchesKind(map[square].flags, kind)) continue;
    for (const FeatureLink& link : map[square].attackers) {
      // The attackers list also holds plain attackers, which have no second leg to draw.
      if (link.pinner == kNoSquare || link.beyond == kNoSquare) continue;
      AppendArrow(out, 'C', link.pinner, square);
      AppendArrow(out, 'D', square, link.beyond);
    }
  }
  return out;
}

// The piece behind a pinned or skewered square, 255 when none.
int PieceBehind(const TacticalMap& map, int square) {
  if (!(map[square].flags & (kMapPinned | kMapSkewered))) return kNoSquare;
  for (const FeatureLink& link : map[square].attackers) {
    if (link.pinner != kNoSquare && link.beyond != kNoSquare) return link.beyond;
  }
  return kNoSquare;
}

// TacticalMoveArrows for all of side's pieces (from < 0) or one.
std::string MoveArrows(const Board88& board, int side, int from) {
  TacticalMap map;
  const int other = OtherSide(side);
  // The map is filled for the other side, because it is asked below about the pieces that side can
  // capture.
  MarkAttackedPieces(board, other, map);
  MarkPinsAndSkewers(board, other, map);
  MoveList moves;
  LegalMoves(board, side, moves);
  std::string out;
  std::array<bool, 128> behindShown{};
  std::vector<int> quiet[128];
  for (const MoveRecord& move : moves) {
    if (from >= 0 && move.from != from) continue;
    // Each move gets one letter by its strongest effect: mate, then check, then capture. A capture
    // that gives check is therefore shown as X and adds no arrow to the piece behind its target.
    if (move.flags & kMoveMate) {
      AppendArrow(out, 'Y', move.from, move.to);
    } else if (move.flags & kMoveCheck) {
      AppendArrow(out, 'X', move.from, move.to);
    } else if (move.flags & kMoveCapture) {
      // The pawn taken en passant stands on the origin's row and the destination's file. For e5 to
      // d6 that is row 3 and file 3, index 3 * 16 + 3 = 51, which is d5.
      const int target =
          (move.flags & kMoveEnPassant) ? RowOf(move.from) * 16 + FileOf(move.to) : move.to;
      const bool wins = map.Has(target, kMapWinnable | kMapEnPassantWinnable);
      AppendArrow(out, wins ? 'M' : 'C', move.from, move.to);
      const int behind = PieceBehind(map, target);
      // Several pieces may capture on the same target, but the arrow to the piece behind it is
      // wanted once.
      if (behind != kNoSquare && !behindShown[static_cast<std::size_t>(target)]) {
        behindShown[static_cast<std::size_t>(target)] = true;
        AppendArrow(out, 'D', target, behind);
      }
    } else {
      quiet[move.from].push_back(move.to);
    }
  }
  for (int square = 0; square < 128; ++square) {
    if (quiet[square].empty()) continue;
    std::sort(quiet[square].begin(), quiet[square].end());
    // A knight keeps all its squares, since two of its jumps can share a direction: from d4 both
    // e6 and f5 count as north-east. Other pieces keep the end of each line, so for a king on e1
    // the castling arrow to g1 replaces the one to f1.
    const std::vector<int> shown =
        KindOf(board[square]) == kKnight ? quiet[square] : Farthest(square, quiet[square]);
    for (int to : shown)
      AppendArrow(out, 'N', square, to);
  }
  return out;
}

// Whether the piece on from attacks target (a slider through empty squares).
bool PieceAttacks(const Board88& board, int from, int target) {
  const int piece = board[from];
  if (piece == 0 || from == target) return false;
  const int kind = KindOf(piece);
  const int file = FileOf(target) - FileOf(from);
  const int rank = RowOf(target) - RowOf(from);
  switch (kind) {
    case kPawn:
      // Rows fall as White advances, so a White pawn attacks the row numbered one lower and a
      // Black pawn the row one higher.
      return std::abs(file) == 1 && rank == (ColourOf(piece) == kWhite ? -1 : 1);
    case kKnight:
      // A product of 2 or -2 is possible only with gaps of 1 and 2, which is the knight's jump.
      return std::abs(file * rank) == 2;
    case kKing:
      return std::abs(file) <= 1 && std::abs(rank) <= 1;
    default:
      break;
  }
  const bool straight = file == 0 || rank == 0;
  const bool diagonal = std::abs(file) == std::abs(rank);
  // This test must come before the walk below, which stops only at a piece or at target and would
  // miss a target that is off the line.
  if (!(kind == kQueen && (straight || diagonal)) && !(kind == kRook && straight) &&
      !(kind == kBishop && diagonal))
    return false;
  // From a1 (112) to d4 (67) the step is -16 + 1 = -15, so the walk looks at 97 and 82, b2 and c3,
  // and then meets the target.
  const int step = Sign(rank) * 16 + Sign(file);
  for (int at = from + step; at != target; at += step) {
    if (board[at] != 0) return false;
  }
  return true;
}

}  // namespace

// --- reading codes ---

int SquareFromName(std::string_view name) {
  if (name.size() != 2) return -1;
  // Setting this bit turns a capital letter into a small one, so "E4" reads like "e4". Failure is
  // -1 because 0 is a valid square, a8; callers must test for >= 0.
  const char file = static_cast<char>(name[0] | 0x20);
  const char rank = name[1];
  if (file < 'a' || file > 'h' || rank < '1' || rank > '8') return -1;
  return SquareOf('8' - rank, file - 'a');
}

std::vector<int> ReadSquareList(std::string_view list) {
  std::vector<int> squares;
  // A pair that names no square is skipped and reading goes on with the next pair; a single
  // character left at the end is ignored.
  for (std::size_t at = 0; at + 2 <= list.size(); at += 2) {
    const int square = SquareFromName(list.substr(at, 2));
    if (square >= 0) squares.push_back(square);
  }
  return squares;
}

std::vector<ArrowCode> ReadArrowCodes(std::string_view list) {
  std::vector<ArrowCode> arrows;
  // "Ce4d5" splits into the letter C, e4 and d5. The letter is passed on unchecked, while a bad
  // square drops the whole arrow.
  for (std::size_t at = 0; at + 5 <= list.size(); at += 5) {
    const int from = SquareFromName(list.substr(at + 1, 2));
    const int to = SquareFromName(list.substr(at + 3, 2));
    if (from >= 0 && to >= 0) arrows.push_back({list[at], from, to});
  }
  return arrows;
}

// --- square lists ---

void BuildAttackMap(const Board88& board, int colour, AttackMap& map) {
  map.fill(kNoSquare);
  const int enemyKing = OtherSide(colour) | kKing;
  // The first attacker found keeps the square. The outer loop runs upwards from a8, so of two
  // attackers the one with the lower index is stored.
  auto mark = [&map](int square, int from) {
    if (map[static_cast<std::size_t>(square)] == kNoSquare)
      map[static_cast<std::size_t>(square)] = static_cast<std::uint8_t>(from);
  };
  for (int from = 0; from < 128; ++from) {
    if (!OnBoard(from) || board[from] == 0 || ColourOf(board[from]) != colour) continue;
    const int kind = KindOf(board[from]);
    if (kind == kPawn) {
      const bool white = colour == kWhite;
      // These are attacks and not moves, so both diagonals are marked whether or not anything
      // stands there. A White pawn on e4 (68) marks 51 and 53, d5 and f5.
      for (int step : {white ? -17 : 15, white ? -15 : 17}) {
        if (OnBoard(from + step)) mark(from + step, from);
      }
    } else if (kind == kKnight) {
      for (int i = 1; i <= 8; ++i) {
        const int to = from + kKnightJump[static_cast<std::size_t>(i)];
        if (OnBoard(to)) mark(to, from);
      }
    } else if (kind <= kBishop) {
      // Directions 1 to 4 are the straight lines and 5 to 8 the diagonals, so a bishop starts at
      // 5, a rook ends at 4, and king and queen use all eight.
      const int first = kind == kBishop ? 5 : 1;
      const int last = kind == kRook ? 4 : 8;
      for (int dir = first; dir <= last; ++dir) {
        const int step = kRayStep[static_cast<std::size_t>(dir)];
        for (int to = from + step; OnBoard(to); to += step) {
          mark(to, from);
          if (kind == kKing) break;
          // The square is marked before this test, so the first piece met counts as attacked, own
          // pieces included. The ray runs on through the enemy king because stepping back along
          // the line would not escape it: a rook on e1 facing a king on e7 also marks e8.
          if (board[to] != 0 && board[to] != enemyKing) break;
        }
      }
    }
  }
}

std::string AttackedSquares(const Board88& board, int colour) {
  AttackMap map;
  BuildAttackMap(board, colour, map);
  std::string out;
  for (int square = 0; square < 128; ++square) {
    if (OnBoard(square) && map[static_cast<std::size_t>(square)] != kNoSquare)
      AppendSquare(out, square);
  }
  return out;
}

std::string LegalDestinations(const Board88& board, int side, int from) {
  MoveList moves;
  LegalMoves(board, side, moves);
  std::string out;
  for (int square : Destinations(moves, from))
    AppendSquare(out, square);
  return out;
}

std::string DangerSquares(const Board88& board, int side) {
  AttackMap attacked;
  // Attacks are those of the board as it stands, before any of the listed moves is played.
  BuildAttackMap(board, OtherSide(side), attacked);
  MoveList moves;
  LegalMoves(board, side, moves);
  std::string out;
  int last = -1;
  for (int square : Destinations(moves, -1)) {
    // Since the destinations are sorted, comparing with the last square written is enough to list
    // each one once.
    if (attacked[static_cast<std::size_t>(square)] == kNoSquare || square == last) continue;
    last = square;
    AppendSquare(out, square);
  }
  return out;
}

std::string SafeSquares(const Board88& board, int side) {
  AttackMap attacked;
  BuildAttackMap(board, OtherSide(side), attacked);
  MoveList moves;
  LegalMoves(board, side, moves);
  std::string out;
  // Repeats are kept here, unlike in DangerSquares: a square that two pieces can reach appears
  // twice.
  for (int square : Destinations(moves, -1)) {
    if (attacked[static_cast<std::size_t>(square)] == kNoSquare) AppendSquare(out, square);
  }
  return out;
}

std::string FarthestPerDirection(int from, std::string_view squares) {
  std::string out;
  if (!OnBoard(from)) return out;
  // The squares come out in compass order starting at north, not in the order of the input; from
  // itself is dropped if listed.
  for (int square : Farthest(from, ReadSquareList(squares)))
    AppendSquare(out, square);
  return out;
}

std::string MapSquares(const TacticalMap& map, int kind) {
  std::string out;
  // Replies hang on the links of a square. Without this exit MatchesKind would accept each
  // attacked square under that kind.
  if (kind == kMapKindReplies) return out;
  for (int square = 0; square < 128; ++square) {
    if (OnBoard(square) && MatchesKind(map[square].flags, kind)) AppendSquare(out, square);
  }
  return out;
}

std::string MapSquareTokens(const TacticalMap& map, int kind) {
  std::string out;
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || !MatchesKind(map[square].flags, kind)) continue;
    const auto& links = kind == kMapKindReplies ? map[square].replies : map[square].attackers;
    for (const FeatureLink& link : links) {
      const bool pinKind = kind == kMapKindPinned || kind == kMapKindSkewered;
      if (pinKind && (link.pinner == kNoSquare || link.beyond == kNoSquare)) continue;
      for (int at : TokenSquares(link, square)) {
        if (OnBoard(at)) AppendSquare(out, at);
      }
      // Tokens differ in length, so each one is closed by a semicolon: a pin gives "e1e4e8;" and a
      // plain attack "e1e4;".
      out += ';';
    }
  }
  return out;
}

namespace {

TacticalMap ThreatsOfBoth(const Board88& board) {
  TacticalMap map;
  // Both colours share one map, so the lists made from it mix White's and Black's squares in board
  // order.
  MarkAttackedPieces(board, kWhite, map);
  MarkAttackedPieces(board, kBlack, map);
  return map;
}

}  // namespace

std::string AttackedButDefendedSquares(const Board88& board) {
  return MapSquares(ThreatsOfBoth(board), kMapKindDefended);
}

std::string WinnableSquares(const Board88& board) {
  return MapSquares(ThreatsOfBoth(board), kMapKindWinnable);
}

std::string PassedPawnSquares(const Board88& board) {
  TacticalMap map;
  MarkPassedPawns(board, map);
  return MapSquares(map, kMapKindPassed);
}

std::string IsolatedPawnSquares(const Board88& board) {
  TacticalMap map;
  MarkIsolatedPawns(board, map);
  return MapSquares(map, kMapKindIsolated);
}

std::string PromotionReadySquares(const Board88& board) {
  TacticalMap map;
  MarkPromotionCandidates(board, map);
  return MapSquares(map, kMapKindPromotionReady);
}

// --- arrow lists ---

std::string PinArrows(const Board88& board, int colour) {
  return PinLegs(board, colour, kMapKindPinned);
}

std::string SkewerArrows(const Board88& board, int colour) {
  return PinLegs(board, colour, kMapKindSkewered);
}

std::string CaptureArrows(const Board88& board, int colour) {
  TacticalMap map;
  MarkCapturesWithReplies(board, colour, map);
  std::string out;
  // The arrows come grouped by letter, first C, then M, then G. The first two kinds exclude each
  // other, so the captures on one square all carry the same letter.
  TokenArrows(map, kMapKindDefended, 'C', out);
  TokenArrows(map, kMapKindWinnable, 'M', out);
  TokenArrows(map, kMapKindReplies, 'G', out);
  return out;
}

std::string CheckArrows(const Board88& board, int side) {
  const int other = OtherSide(side);
  const int king = board[other == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  std::string out;
  int checking = 0;
  // When the other side is already in check, the pieces giving it are drawn first, and their
  // number becomes the mark that later moves must beat.
  if (OnBoard(king) && IsInCheck(board, other)) {
    checking = CountCheckingPieces(board, other);
    for (int from = 0; from < 128; ++from) {
      if (OnBoard(from) && ColourOf(board[from]) == side && PieceAttacks(board, from, king))
        AppendArrow(out, 'M', from, king);
    }
  }
  MoveList moves;
  LegalMoves(board, side, moves);
  for (MoveRecord move : moves) {
    if (!(move.flags & kMoveCheck)) continue;
    if (checking > 0) {
      Board88 after = board;
      MakeMove(move, after);
      // With a check already on the board, a move is shown only if it adds a checking piece: going
      // from one to two counts, staying at one does not.
      if (CountCheckingPieces(after, other) <= checking) continue;
    }
    AppendArrow(out, (move.flags & kMoveMate) ? 'Y' : 'X', move.from, move.to);
  }
  return out;
}

std::string TacticalMoveArrows(const Board88& board, int side) {
  return MoveArrows(board, side, -1);
}

SelectionMarks SelectionMoveMarks(const Board88& board, int side, int from) {
  SelectionMarks marks;
  // This also keeps out negative squares, which MoveArrows and Destinations would take to mean all
  // pieces.
  if (!OnBoard(from)) return marks;
  AttackMap attacked;
  BuildAttackMap(board, OtherSide(side), attacked);
  MoveList moves;
  LegalMoves(board, side, moves);
  // Each destination goes to one of the two strings, by whether the other side attacks it on the
  // current board. Repeats are kept, as in LegalDestinations.
  for (int square : Destinations(moves, from))
    AppendSquare(
        attacked[static_cast<std::size_t>(square)] == kNoSquare ? marks.safe : marks.danger,
        square);
  marks.arrows = MoveArrows(board, side, from);
  return marks;
}

}  // namespace qv
