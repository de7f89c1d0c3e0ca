/*
 * Works out who can win what on a Board88 and records it square by square in a TacticalMap as flag
 * bits plus lists of attacking and replying pieces. BuildTacticalMap runs the marking passes in a
 * fixed order, because the pin pass reads the flags and links left by the attack pass. Most passes
 * try moves on a copy of the board and judge captures through ClassifyCapture, which looks one
 * recapture deep. RenewTacticalMap refreshes only part of a map already built. The remaining
 * functions answer stand-alone questions about rays, files, material and game end.
 */
#include "mentor/commentary/tactical_map.h"

#include <cstdlib>

#include "chess/notation.h"

namespace qv {

namespace {

bool IsSlider(int kind) {
  return kind == kQueen || kind == kRook || kind == kBishop;
}

// The captured pawn's square of an en-passant capture: beside the capturer,
// on the destination's file.
int EnPassantVictim(const MoveRecord& move) {
  // Example: a pawn on 52 (row 3, file 4) capturing to 35 (row 2, file 3) gives 3 * 16 + 3 = 51,
  // the square next to the capturer.
  return RowOf(move.from) * 16 + FileOf(move.to);
}

void PushFront(std::vector<FeatureLink>& list, FeatureLink link) {
  list.insert(list.begin(), link);
}

// The winnable squares of colour's pieces (MarkAttackedPieces without the
// lists), for the tests that only need the flag.
void WinnableFlags(const Board88& board, int colour, std::array<bool, 128>& winnable) {
  // The array is wiped first, so a caller can reuse one across many positions. Here colour owns
  // the pieces at risk; the moves generated are the other side's, and only legal ones.
  winnable.fill(false);
  Board88 work = board;
  MoveList moves;
  GenerateLegalMoves(work, moves, OtherSide(colour));
  for (const MoveRecord& move : moves) {
    if (!(move.flags & kMoveCapture)) continue;
    if (!CaptureWins(ClassifyCapture(work, move))) continue;
    // The landing square of an en-passant capture is empty, so the flag has to go to the pawn that
    // disappears.
    const int target = (move.flags & kMoveEnPassant) ? EnPassantVictim(move) : move.to;
    winnable[static_cast<std::size_t>(target)] = true;
  }
}

// After move (made on board, vacating its origin): the opponent's slider
// captures that the move opened and that win material, into scratch.
void MarkUncoveredCaptures(const Board88& board, int vacated, int opponent, TacticalMap& scratch) {
  Board88 work = board;
  MoveList moves;
  std::uint16_t legal = 0;
  GenerateMoves(work, moves, legal, opponent, false);
  for (const MoveRecord& move : moves) {
    if (!(move.flags & kMoveCapture) || (move.flags & kMoveEnPassant)) continue;
    if (!IsSlider(KindOf(work[move.from]))) continue;
    // The slider must see the vacated square and its target in the same direction, with the
    // vacated square strictly nearer. Example: a slider on 4, vacated 36 and target 100 are 2 and
    // 6 steps away along a file, so the capture was opened by the move; a target at 2 steps or
    // fewer was not.
    const int dir = RayDirection(move.from, move.to);
    if (dir == 0 || dir != RayDirection(move.from, vacated)) continue;
    if (RayDistance(move.from, vacated, dir) >= RayDistance(move.from, move.to, dir)) continue;
    if (!CaptureWins(ClassifyCapture(work, move))) continue;
    scratch[move.to].flags |= kMapWinnable;
    PushFront(scratch[move.to].attackers, {move.from, kNoSquare, move.to});
  }
}

}  // namespace

// An empty square is valued as a pawn through CapturedKind, so callers that care about emptiness
// must test for it themselves.
int PieceValue(int piece) {
  return kPieceValue[static_cast<std::size_t>(CapturedKind(piece))];
}

// --- the map ---

void ClearTacticalMap(TacticalMap& map) {
  // Covers all 128 entries, including the off-board ones that hold the castling options.
  for (SquareFeatures& entry : map.squares) {
    entry.flags = 0;
    entry.attackers.clear();
    entry.replies.clear();
  }
}

void FreeTacticalMap(TacticalMap& map) {
  // Drops only the link lists of real squares. Flags survive, which RenewTacticalMap relies on to
  // keep the results of the earlier build.
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square)) continue;
    map[square].attackers.clear();
    map[square].replies.clear();
  }
}

void ClearMapFlags(TacticalMap& map, std::uint16_t bits) {
  for (int square = 0; square < 128; ++square) {
    if (OnBoard(square)) map[square].flags &= static_cast<std::uint16_t>(~bits);
  }
}

// --- capture outcome ---

namespace {

// Used once a recapture is known to exist, so it compares what each side gives up. With values of
// 5 for the mover and 3 for the piece taken, the result is kCaptureLosesValue; swapped, it is
// kCaptureGainsValue.
std::uint16_t OutcomeByValues(int moved, int captured) {
  const int mover = kPieceValue[static_cast<std::size_t>(moved)];
  const int taken = kPieceValue[static_cast<std::size_t>(captured)];
  if (mover < taken) return kCaptureGainsValue;
  if (mover > taken) return kCaptureLosesValue;
  return kCaptureEven;
}

}  // namespace

// Plays the capture on a copy and asks whether the other side can retake on the target. A king as
// target counts as undefended at once, without playing the move. The recapture test ignores pins,
// so a pinned defender still counts as a defender.
std::uint16_t ClassifyCapture(const Board88& board, const MoveRecord& move) {
  if (!OnBoard(move.from) || !OnBoard(move.to)) return kCaptureEven;
  // For en passant the target is empty and CapturedKind answers kPawn, which is the right victim.
  const int captured = CapturedKind(board[move.to]);
  if (captured == kKing) return kCaptureUndefended;
  // Read before MakeMove, so a pawn that promotes while capturing is still weighed as a pawn.
  const int moved = board[move.from];
  Board88 work = board;
  MoveRecord made = move;
  MakeMove(made, work);
  // A pseudo-legal move of the captured side onto the target is exactly an
  // attack on it: the target is occupied, so no push, castling or en
  // passant ends there.
  if (!IsSquareAttacked(work, move.to, OtherSide(ColourOf(moved)))) return kCaptureUndefended;
  return OutcomeByValues(KindOf(moved), captured);
}

// Same verdict as ClassifyCapture, but the recaptures are listed instead of merely detected.
// Replies are added in front of what the list already holds and nothing is cleared, so several
// captures on one square accumulate in it. The early returns leave the list untouched.
std::uint16_t ClassifyCaptureWithReplies(const Board88& board, const MoveRecord& move,
                                         std::vector<FeatureLink>& replies) {
  if (!OnBoard(move.from) || !OnBoard(move.to)) return kCaptureEven;
  const int captured = CapturedKind(board[move.to]);
  if (captured == kKing) return kCaptureUndefended;
  const int moved = board[move.from];
  Board88 work = board;
  MoveRecord made = move;
  MakeMove(made, work);
  MoveList moves;
  std::uint16_t legal = 0;
  GenerateMoves(work, moves, legal, OtherSide(ColourOf(moved)), false);
  bool any = false;
  for (const MoveRecord& reply : moves) {
    if (reply.to != move.to) continue;
    any = true;
    PushFront(replies, {reply.from, kNoSquare, move.to});
  }
  if (!any) return kCaptureUndefended;
  return OutcomeByValues(KindOf(moved), captured);
}

// --- filling the map ---

namespace {

// Here colour is the side being attacked; the legal moves come from its opponent. Each target
// square collects one link per capture, the latest generated in front.
void MarkThreats(const Board88& board, int colour, TacticalMap& map, bool withReplies) {
  AnnotatorYield();
  Board88 work = board;
  MoveList moves;
  GenerateLegalMoves(work, moves, OtherSide(colour));
  for (const MoveRecord& move : moves) {
    if (!(move.flags & kMoveCapture)) continue;
    if (move.flags & kMoveEnPassant) {
      const int victim = EnPassantVictim(move);
      SquareFeatures& entry = map[victim];
      entry.flags |= kMapEnPassantTarget;
      // The link keeps the landing square, since it differs from the victim's square that indexes
      // the entry. Ordinary captures leave that field at kNoSquare, to be filled in later by
      // MarkPinsAndSkewers.
      PushFront(entry.attackers, {move.from, kNoSquare, move.to});
      const std::uint16_t outcome = withReplies
                                        ? ClassifyCaptureWithReplies(work, move, entry.replies)
                                        : ClassifyCapture(work, move);
      if (CaptureWins(outcome)) entry.flags |= kMapEnPassantWinnable;
      continue;
    }
    SquareFeatures& entry = map[move.to];
    entry.flags |= kMapAttacked;
    const std::uint16_t outcome = withReplies
                                      ? ClassifyCaptureWithReplies(work, move, entry.replies)
                                      : ClassifyCapture(work, move);
    if (CaptureWins(outcome)) entry.flags |= kMapWinnable;
    PushFront(entry.attackers, {move.from, kNoSquare, kNoSquare});
  }
}

}  // namespace

void MarkAttackedPieces(const Board88& board, int colour, TacticalMap& map) {
  MarkThreats(board, colour, map, false);
}

void MarkCapturesWithReplies(const Board88& board, int colour, TacticalMap& map) {
  MarkThreats(board, colour, map, true);
}

// Tries each move of colour and looks for slider captures that appear once the origin is vacated.
// MarkAttackedPieces must have run for the same colour first: its kMapWinnable flags tell old
// losses from new ones, and its links are completed here.
void MarkPinsAndSkewers(const Board88& board, int colour, TacticalMap& map) {
  Board88 work = board;
  MoveList moves;
  std::uint16_t legal = 0;
  // These moves are not filtered for legality, so a piece shielding its own king is tried too;
  // ClassifyCapture then reports the exposed king as undefended.
  GenerateMoves(work, moves, legal, colour, false);
  TacticalMap scratch;
  const int opponent = OtherSide(colour);
  for (const MoveRecord& generated : moves) {
    AnnotatorYield();
    MoveRecord move = generated;
    const int origin = move.from;
    const int movedValue = PieceValue(work[origin]);
    // Scratch results belong to one tried move; left in place, they would be counted against the
    // next one.
    ClearTacticalMap(scratch);
    MakeMove(move, work);
    MarkUncoveredCaptures(work, origin, opponent, scratch);
    bool uncovered = false;
    for (int p = 0; p < 128; ++p) {
      // The moved piece itself and pawns are not counted as pieces standing behind the origin.
      if (!OnBoard(p) || p == move.to || KindOf(work[p]) == kPawn) continue;
      if (!(scratch[p].flags & kMapWinnable) || (map[p].flags & kMapWinnable)) continue;
      if (work[p] == 0) continue;
      uncovered = true;
      // The comparison separates the two cases: a piece behind that is worth at least as much
      // makes a pin, a cheaper one makes a skewer. Equal values therefore count as a pin.
      map[origin].flags |= PieceValue(work[p]) >= movedValue ? kMapPinned : kMapSkewered;
      for (const FeatureLink& slider : scratch[p].attackers) {
        for (FeatureLink& link : map[origin].attackers) {
          // Only a slider that already has a link on the origin gets its pinner and beyond
          // squares. Without such a link the flag is still set, but no link describes the line.
          if (link.origin != slider.origin) continue;
          link.pinner = slider.origin;
          link.beyond = static_cast<std::uint8_t>(p);
          break;
        }
      }
    }
    // One harmless move is enough for this flag, so a piece can be both pinned and a free mover. A
    // rook pinned along a file, for instance, can step along that file and keep the line blocked.
    if (!uncovered) map[origin].flags |= kMapFreeMover;
    UnmakeMove(move, work);
  }
}

// Asks, for each move of colour, which of its pieces are not winnable afterwards. Pieces that were
// never in danger get the flag as well, so it says something only together with kMapWinnable.
void MarkRescuablePieces(const Board88& board, int colour, TacticalMap& map) {
  Board88 work = board;
  MoveList moves;
  std::uint16_t legal = 0;
  GenerateMoves(work, moves, legal, colour, false);
  std::array<bool, 128> winnable{};
  for (const MoveRecord& generated : moves) {
    AnnotatorYield();
    MoveRecord move = generated;
    const int origin = move.from;
    // Taking something of equal or higher value counts as a rescue even if the capturer is then
    // lost, because the exchange pays for it.
    if ((move.flags & kMoveCapture) && !(move.flags & kMoveEnPassant) &&
        PieceValue(work[move.to]) >= PieceValue(work[origin]))
      map[origin].flags |= kMapRescuable;
    MakeMove(move, work);
    WinnableFlags(work, colour, winnable);
    for (int square = 0; square < 128; ++square) {
      if (!OnBoard(square) || ColourOf(work[square]) != colour) continue;
      if (winnable[static_cast<std::size_t>(square)]) continue;
      // The moved piece now stands on its destination, but the map describes the position before
      // the move, so the credit goes to its origin.
      map[square == move.to ? origin : square].flags |= kMapRescuable;
    }
    UnmakeMove(move, work);
  }
}

void MarkPassedPawns(const Board88& board, TacticalMap& map) {
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || KindOf(board[square]) != kPawn || board[square] == 0) continue;
    const int colour = ColourOf(board[square]);
    const int enemyPawn = OtherSide(colour) | kPawn;
    const int forward = colour == kWhite ? -16 : 16;
    // A pawn that has just made its double step is also checked against enemy pawns beside it,
    // which could take it en passant. Otherwise the scan starts one row ahead.
    int at = board[kDoubleStepIndex] == square ? square : square + forward;
    bool passed = true;
    for (; OnBoard(at); at += forward) {
      // Each row ahead is checked on the pawn's own file and both neighbours. A white pawn on 52
      // looks at 35 to 37, then 19 to 21, then 3 to 5; one enemy pawn there ends the search.
      if (board[at] == enemyPawn || (OnBoard(at - 1) && board[at - 1] == enemyPawn) ||
          (OnBoard(at + 1) && board[at + 1] == enemyPawn)) {
        passed = false;
        break;
      }
    }
    if (passed) map[square].flags |= kMapPassed;
  }
}

void MarkIsolatedPawns(const Board88& board, TacticalMap& map) {
  // All pawns must be counted before any can be judged, hence two passes. Index 1 is White, 0
  // Black. A second pawn on the same file does not help, as only neighbouring files are consulted.
  int files[2][8] = {};
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0 || KindOf(board[square]) != kPawn) continue;
    ++files[ColourOf(board[square]) == kWhite ? 1 : 0][FileOf(square)];
  }
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0 || KindOf(board[square]) != kPawn) continue;
    const int* own = files[ColourOf(board[square]) == kWhite ? 1 : 0];
    const int file = FileOf(square);
    const bool left = file > 0 && own[file - 1] > 0;
    const bool right = file < 7 && own[file + 1] > 0;
    if (!left && !right) map[square].flags |= kMapIsolated;
  }
}

void MarkPromotionCandidates(const Board88& board, TacticalMap& map) {
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0 || KindOf(board[square]) != kPawn) continue;
    const int colour = ColourOf(board[square]);
    const bool white = colour == kWhite;
    // Only a pawn one step from the last row qualifies. A white pawn on 20 needs square 4 empty or
    // an enemy piece on 3 or 5. This is a test of squares alone; whether the move would expose the
    // king is not examined.
    if (RowOf(square) != (white ? 1 : 6)) continue;
    const int front = square + (white ? -16 : 16);
    bool ready = OnBoard(front) && board[front] == 0;
    for (int step : {white ? -17 : 15, white ? -15 : 17}) {
      const int diagonal = square + step;
      if (OnBoard(diagonal) && ColourOf(board[diagonal]) == OtherSide(colour)) ready = true;
    }
    if (ready) map[square].flags |= kMapPromotionReady;
  }
}

void MarkCastlingOptions(TacticalMap& map, const Board88& board) {
  // Castling lives in map entries outside the real squares, where ClearMapFlags does not reach, so
  // old answers are reset here. The four entries must stay consecutive, each long one right after
  // its short one, because of this loop and the shortEntry + 1 below.
  for (int entry = kWhiteShortCastleEntry; entry <= kBlackLongCastleEntry; ++entry)
    map[entry].flags = 0;
  Board88 work = board;
  MoveList moves;
  for (int side : {kWhite, kBlack}) {
    std::uint16_t legal = 0;
    GenerateMoves(work, moves, legal, side, true);
    const int shortEntry = side == kWhite ? kWhiteShortCastleEntry : kBlackShortCastleEntry;
    for (const MoveRecord& move : moves) {
      if (move.flags & kMoveIllegal) continue;
      if (move.flags & kMoveKingCastle) map[shortEntry].flags = 1;
      if (move.flags & kMoveQueenCastle) map[shortEntry + 1].flags = 1;
    }
  }
}

// Attacks for both sides come before pins for both sides, as the pin pass depends on them. Rescue
// is worked out only for the side not moving. Reply lists stay empty, since MarkAttackedPieces
// does not collect them.
void BuildTacticalMap(const Board88& board, int mover, TacticalMap& map) {
  ClearTacticalMap(map);
  const int other = OtherSide(mover);
  MarkAttackedPieces(board, mover, map);
  MarkAttackedPieces(board, other, map);
  MarkPinsAndSkewers(board, mover, map);
  MarkPinsAndSkewers(board, other, map);
  MarkPassedPawns(board, map);
  MarkIsolatedPawns(board, map);
  MarkPromotionCandidates(board, map);
  MarkRescuablePieces(board, other, map);
  MarkCastlingOptions(map, board);
}

void RenewTacticalMap(const Board88& board, int mover, TacticalMap& map) {
  // Afterwards the attacker and reply lists are empty, while flags such as pinned or passed still
  // describe the board of the last full build. Only the rescue and castling results match the
  // board passed in.
  FreeTacticalMap(map);
  ClearMapFlags(map, kMapRescuable);
  MarkRescuablePieces(board, OtherSide(mover), map);
  MarkCastlingOptions(map, board);
}

// --- board helpers ---

int RayDirection(int from, int to) {
  // Finds the step that divides the difference with a quotient below 8. From 112 to 64 the
  // difference is -48: a step of -16 fits 3 times, while a step of -1 would need 48 and is
  // rejected. Squares not on a common line give 0.
  const int difference = to - from;
  for (int dir = 1; dir <= 8; ++dir) {
    const int step = kRayStep[static_cast<std::size_t>(dir)];
    if ((difference < 0) != (step < 0)) continue;
    if (difference % step != 0) continue;
    if (std::abs(difference / step) < 8) return dir;
  }
  return 0;
}

int RayDistance(int from, int to, int dir) {
  if (dir < 1 || dir > 8) return 0;
  // Valid only when dir is the direction RayDirection gave for these two squares; otherwise the
  // division simply rounds down.
  return std::abs(to - from) / std::abs(kRayStep[static_cast<std::size_t>(dir)]);
}

// Judges by square alone, so a piece that left and came back still counts as being at home. Row 7
// is White's back row and row 0 Black's.
bool IsOnStartSquare(int piece, int square) {
  if (piece == 0 || !OnBoard(square)) return false;
  const bool white = ColourOf(piece) == kWhite;
  const int home = white ? 7 : 0;
  const int row = RowOf(square);
  const int file = FileOf(square);
  switch (KindOf(piece)) {
    case kKing:
      return row == home && file == 4;
    case kQueen:
      return row == home && file == 3;
    case kRook:
      return row == home && (file == 0 || file == 7);
    case kBishop:
      return row == home && (file == 2 || file == 5);
    case kKnight:
      return row == home && (file == 1 || file == 6);
    case kPawn:
      return row == (white ? 6 : 1);
    default:
      return false;
  }
}

bool IsEdgeSquare(int square) {
  // These two diagonal neighbours cover all four borders: -15 leaves the board from row 0 or file
  // 7, +15 from row 7 or file 0.
  return !OnBoard(square - 15) || !OnBoard(square + 15);
}

bool IsCornerSquare(int square) {
  return square == 0 || square == 7 || square == 112 || square == 119;
}

void CountPiecesByKind(const Board88& board, int colour, std::array<int, 6>& counts) {
  counts.fill(0);
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0 || ColourOf(board[square]) != colour) continue;
    const int kind = KindOf(board[square]);
    if (kind <= kPawn) ++counts[static_cast<std::size_t>(kind)];
  }
}

int CountPresentKinds(const std::array<int, 6>& counts) {
  int present = 0;
  for (int count : counts)
    present += count > 0 ? 1 : 0;
  return present;
}

int CapturedKind(int piece) {
  // An empty square stands for a pawn so that en-passant captures, whose target is empty, are
  // valued correctly.
  if (piece == 0) return kPawn;
  const int kind = KindOf(piece);
  return kind <= kPawn ? kind : kPawn;
}

bool IsFileEmpty(const Board88& board, int file) {
  // A file outside 0 to 7 is reported as not empty. Any piece blocks the file, not just pawns, so
  // this is stricter than the usual idea of an open file.
  if (file < 0 || file > 7) return false;
  for (int row = 0; row < 8; ++row) {
    if (board[SquareOf(row, file)] != 0) return false;
  }
  return true;
}

bool IsOnlyEmptyFile(const Board88& board, int file) {
  if (!IsFileEmpty(board, file)) return false;
  for (int other = 0; other < 8; ++other) {
    if (other != file && IsFileEmpty(board, other)) return false;
  }
  return true;
}

namespace {

int LegalMoveCount(const Board88& board, int colour) {
  Board88 work = board;
  MoveList moves;
  GenerateLegalMoves(work, moves, colour);
  return moves.count;
}

}  // namespace

bool IsCheckmated(const Board88& board, int colour) {
  // The check test comes first and spares the full move generation whenever the king is not
  // attacked.
  return IsInCheck(board, colour) && LegalMoveCount(board, colour) == 0;
}

bool IsStalemated(const Board88& board, int colour) {
  return !IsInCheck(board, colour) && LegalMoveCount(board, colour) == 0;
}

bool GivesMate(const Board88& board, const MoveRecord& move) {
  // Expects the board before the move. Legality is taken from the kMoveIllegal bit alone and is
  // not worked out again here.
  if ((move.flags & kMoveIllegal) || !OnBoard(move.from) || board[move.from] == 0) return false;
  const int opponent = OtherSide(ColourOf(board[move.from]));
  Board88 work = board;
  MoveRecord made = move;
  MakeMove(made, work);
  return IsCheckmated(work, opponent);
}

bool GivesStalemate(const Board88& board, const MoveRecord& move) {
  if ((move.flags & kMoveIllegal) || !OnBoard(move.from) || board[move.from] == 0) return false;
  const int opponent = OtherSide(ColourOf(board[move.from]));
  Board88 work = board;
  MoveRecord made = move;
  MakeMove(made, work);
  return IsStalemated(work, opponent);
}

bool IsInsufficientMaterial(const Board88& board) {
  // Minor pieces of both sides share one counter: bare kings or a single bishop or knight qualify,
  // while one bishop each makes 2 and does not.
  int minors = 0;
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || board[square] == 0) continue;
    switch (KindOf(board[square])) {
      case kQueen:
      case kRook:
      case kPawn:
        return false;
      case kBishop:
      case kKnight:
        ++minors;
        break;
      default:
        break;
    }
  }
  return minors <= 1;
}

}  // namespace qv
