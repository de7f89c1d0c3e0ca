/*
 * Turns one move into a record of what it changes on the board, by comparing a tactical map of the
 * position before the move with one built after it. BuildMoveFeatures works in a fixed order: it
 * resets both outputs, settles mate and stalemate, reads what the unplayed board shows, plays the
 * move on a copy, maps that copy and compares the two maps square by square. A last pass generates
 * the mover's moves on the copy to find threats. The lists are bounded and drop what does not fit,
 * so a crowded position loses detail.
 */
#include "mentor/commentary/move_features.h"

#include "chess/notation.h"

namespace qv {

bool FeatureSquares::Add(int square) {
  if (count >= kFeatureListSize) return false;
  squares[count++] = static_cast<std::uint8_t>(square);
  return true;
}

bool FeatureSquares::Contains(int square) const {
  for (int i = 0; i < count; ++i) {
    if (squares[i] == square) return true;
  }
  return false;
}

// The three arrays are parallel: index i of each describes the same pin, so they are filled
// together and count moves on last.
bool FeaturePins::Add(int square, int pinner, int behind) {
  if (count >= kFeatureListSize) return false;
  squares[count] = static_cast<std::uint8_t>(square);
  pinners[count] = static_cast<std::uint8_t>(pinner);
  beyond[count] = static_cast<std::uint8_t>(behind);
  ++count;
  return true;
}

// Targets are merged but moves are not: two captures onto one square leave one target with an
// attacker count of 2 and two entries in the move list. The attacker count of a listed target
// keeps rising after the move list is full.
void MoveFeatures::AddThreat(int from, int target) {
  int slot = 0;
  while (slot < threatTargetCount && threatTargets[slot] != target)
    ++slot;
  if (slot < threatTargetCount) {
    ++threatAttackers[slot];
  } else if (threatTargetCount < kFeatureListSize) {
    threatTargets[threatTargetCount] = static_cast<std::uint8_t>(target);
    threatAttackers[threatTargetCount] = 1;
    ++threatTargetCount;
  }
  if (threatMoveCount < kFeatureListSize) {
    threatFrom[threatMoveCount] = static_cast<std::uint8_t>(from);
    threatTo[threatMoveCount] = static_cast<std::uint8_t>(target);
    ++threatMoveCount;
  }
}

namespace {

// The attacker link that carries the pin or skewer of a square, which need
// not be the first of the list; null when no link carries one.
const FeatureLink* PinningLink(const SquareFeatures& entry) {
  for (const FeatureLink& link : entry.attackers) {
    if (link.pinner != kNoSquare && link.beyond != kNoSquare) return &link;
  }
  return nullptr;
}

void AddPin(FeaturePins& list, int square, const FeatureLink& link) {
  list.Add(square, link.pinner, link.beyond);
}

bool IsPawn(int piece) {
  return piece != 0 && KindOf(piece) == kPawn;
}

// The king squares are kept in two extra slots of the board array, so no scan is needed. Callers
// test the answer with OnBoard before they use it as a square.
int KingSquare(const Board88& board, int colour) {
  return board[colour == kWhite ? kWhiteKingIndex : kBlackKingIndex];
}

}  // namespace

void BuildMoveFeatures(const Board88& board, const MoveRecord& move, const TacticalMap& before,
                       TacticalMap& after, MoveFeatures& record) {
  record = MoveFeatures{};
  ClearTacticalMap(after);
  const int origin = move.from;
  const int destination = move.to;
  // Both outputs are already reset here, so a move off the board or from an empty square ends with
  // the empty template and a cleared map.
  if (!OnBoard(origin) || !OnBoard(destination) || board[origin] == 0) return;
  const int piece = board[origin];
  const int own = ColourOf(piece);
  const int enemy = OtherSide(own);
  const int kind = KindOf(piece);
  const bool capture = (move.flags & kMoveCapture) != 0;
  const bool castling = (move.flags & (kMoveKingCastle | kMoveQueenCastle)) != 0;
  // One rank forward in 0x88 steps: rows count down from rank 8, so White advances by -16 and
  // Black by +16.
  const int forward = own == kWhite ? -16 : 16;

  const int ownKing = KingSquare(board, own);
  // A king marked winnable is how the map shows a check. The same flag decides below whether the
  // mover's castling entries are compared.
  const bool ownKingWinnable = OnBoard(ownKing) && before.Has(ownKing, kMapWinnable);
  if (ownKingWinnable && (move.flags & kMoveCheck)) record.checkAgainstCheck = true;

  record.mates = GivesMate(board, move);
  if (!record.mates) record.stalemates = GivesStalemate(board, move);
  if (record.mates || record.stalemates) return;

  // The pawn the moved piece now stands in front of.
  const int front = destination + forward;
  if (kind != kPawn && OnBoard(front) && board[front] == (enemy | kPawn))
    record.blockadedPawn = static_cast<std::uint8_t>(front);

  if (kind == kKnight) {
    const bool fromEdge = IsEdgeSquare(origin);
    const bool toEdge = IsEdgeSquare(destination);
    // The home squares lie on the back rank; leaving them is not leaving the
    // rim, and a knight that goes from home to the edge goes to the rim.
    const bool home = IsOnStartSquare(piece, origin);
    // A White knight going from a3 to c4 leaves the rim. One going from g1 to h3 goes to the rim,
    // although g1 is an edge square itself, because home is taken out of the edge test.
    record.knightOffRim = !home && fromEdge && !toEdge;
    record.knightToRim = toEdge && (home || !fromEdge);
  }
  if (kind == kQueen) {
    record.queenOffCorner = IsCornerSquare(origin) && !IsCornerSquare(destination);
    record.queenToCorner = !IsCornerSquare(origin) && IsCornerSquare(destination);
  }
  if ((kind == kQueen || kind == kRook) && IsOnlyEmptyFile(board, FileOf(destination)))
    record.onlyOpenFile = true;
  if (kind == kBishop && IsOnStartSquare(piece, origin)) {
    const int row = RowOf(destination);
    const int file = FileOf(destination);
    // Files 1 and 6 are b and g, and rows 6 and 1 are ranks 2 and 7. For a White bishop landing on
    // g2 the pawns must stand on f2, h2 and g3.
    const bool spot = (file == 1 || file == 6) && row == (own == kWhite ? 6 : 1);
    const int pawn = own | kPawn;
    if (spot && board[destination - 1] == pawn && board[destination + 1] == pawn &&
        board[front] == pawn)
      record.fianchetto = true;
  }
  record.kingMove = kind == kKing;

  Board88 work = board;
  // From here on board is the position before the move and work the position after it; the
  // comparisons below need both.
  MoveRecord made = move;
  MakeMove(made, work);
  AnnotatorYield();
  BuildTacticalMap(work, enemy, after);

  // A rook that changed files: behind its own passed pawn, or behind the
  // enemy's from the other side.
  if (kind == kRook && !castling && FileOf(origin) != FileOf(destination)) {
    // The walk ends at the first piece, whatever it is. A White rook arriving on e1 with its
    // passed pawn on e5 passes e2, e3 and e4 and records e5; a piece on e3 would end the search.
    for (int at = destination + forward; OnBoard(at); at += forward) {
      if (work[at] == 0) continue;
      if (work[at] == (own | kPawn) && after.Has(at, kMapPassed))
        record.rookBehindPasser = static_cast<std::uint8_t>(at);
      break;
    }
    if (record.rookBehindPasser == kNoSquare) {
      // Looks the other way for an enemy pawn, which runs away from the rook: a White rook on e8
      // finds a Black passed pawn on e4.
      for (int at = destination - forward; OnBoard(at); at -= forward) {
        if (work[at] == 0) continue;
        if (work[at] == (enemy | kPawn) && after.Has(at, kMapPassed))
          record.rookBehindPasser = static_cast<std::uint8_t>(at);
        break;
      }
    }
  }
  if (kind == kPawn && before.Has(origin, kMapPassed) && !(move.flags & kMovePromotion))
    record.passerAdvancedTo = static_cast<std::uint8_t>(destination);

  // Own pieces saved, and where a threatened piece went.
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square) || ColourOf(board[square]) == enemy) continue;
    if (!before.Has(square, kMapWinnable) || after.Has(square, kMapWinnable)) continue;
    // A square that is now empty was left by its piece, so the outcome is read at the destination
    // instead.
    if (work[square] != 0) {
      record.saved.Add(square);
    } else if (!capture && !after.Has(destination, kMapWinnable)) {
      if (after.Has(destination, kMapAttacked))
        record.movedToDefended = true;
      else
        record.movedToSafety = true;
    }
  }

  // Pins made and undone.
  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square)) continue;
    const SquareFeatures& now = after[square];
    const std::uint16_t was = before[square].flags;
    // Enemy pieces are picked from the board after the move, which leaves out a captured one; own
    // pieces are picked from the board before it.
    if (ColourOf(work[square]) == enemy) {
      const FeatureLink* link = PinningLink(now);
      if ((now.flags & kMapPinned) && !(was & kMapPinned) && link) {
        AddPin((now.flags & kMapFreeMover) ? record.pinsFreeMove : record.pinsNoFreeMove, square,
               *link);
      }
      if ((now.flags & kMapSkewered) && !(was & kMapSkewered) && link)
        AddPin(record.skewers, square, *link);
      if ((was & kMapPinned) && !(now.flags & kMapPinned)) record.enemyUnpinned.Add(square);
    }
    if (ColourOf(board[square]) == own && square != origin) {
      if ((was & kMapPinned) && !(now.flags & kMapPinned)) record.unpinnedOwn.Add(square);
      const FeatureLink* link = PinningLink(now);
      if ((now.flags & kMapPinned) && !(was & kMapPinned) && link)
        AddPin(record.ownPinned, square, *link);
    }
  }

  // Entered ahead of the scan below, so that a full list cannot crowd it out. A piece already
  // winnable on its origin is no new drawback.
  if (!capture && after.Has(destination, kMapWinnable) && !before.Has(origin, kMapWinnable))
    record.ownHanging.Add(destination);

  for (int square = 0; square < 128; ++square) {
    if (!OnBoard(square)) continue;
    const int then = board[square];
    const int now = work[square];
    const std::uint16_t was = before[square].flags;
    const std::uint16_t is = after[square].flags;
    const bool moved = square == destination && !castling;
    // The flags the piece now on the square had before the move.
    const std::uint16_t had = moved ? before[origin].flags : was;
    if (ColourOf(now) == enemy && ColourOf(then) == enemy && !IsPawn(now) && KindOf(now) != kKing &&
        (was & kMapRescuable) && !(is & kMapRescuable))
      record.trapped.Add(square);
    if (ColourOf(now) == own && IsPawn(now)) {
      // A passed pawn stepping from e5 to e6 was passed on e5, so had keeps it off this list
      // although e6 carried no such flag before.
      if ((is & kMapPassed) && !(had & kMapPassed)) record.newPassed.Add(square);
      if ((is & kMapPromotionReady) && !(had & kMapPromotionReady))
        record.promotionReady = static_cast<std::uint8_t>(square);
      if ((is & kMapIsolated) && !(had & kMapIsolated)) record.ownIsolated.Add(square);
    }
    if (ColourOf(now) == enemy && IsPawn(now)) {
      if ((is & kMapIsolated) && !(was & kMapIsolated)) record.enemyIsolated.Add(square);
      if ((is & kMapPassed) && !(was & kMapPassed)) record.enemyPassed.Add(square);
    }
    // Covers a pawn that was captured as well as one still standing that lost the flag. With two
    // such pawns the later square in board order is kept.
    if (ColourOf(then) == enemy && IsPawn(then) && (was & kMapPromotionReady) &&
        !(now == then && (is & kMapPromotionReady)))
      record.promotionStopped = static_cast<std::uint8_t>(square);
    if (ColourOf(now) == own && square != destination && now == then && (is & kMapWinnable) &&
        !(was & kMapWinnable) && !record.ownHanging.Contains(square))
      record.ownHanging.Add(square);
  }

  // The mover's next moves, as if it moved twice.
  AnnotatorYield();
  // A double step just played belongs to the side that is now asked for moves again, so the slot
  // is emptied first.
  work[kDoubleStepIndex] = kNoSquare;
  MoveList followUps;
  std::uint16_t legal = 0;
  GenerateMoves(work, followUps, legal, own, true);

  if (!ownKingWinnable) {
    const int entry = own == kWhite ? kWhiteShortCastleEntry : kBlackShortCastleEntry;
    record.ownShortCastleOpened = before[entry].flags == 0 && after[entry].flags != 0;
    record.ownLongCastleOpened = before[entry + 1].flags == 0 && after[entry + 1].flags != 0;
  }
  const int enemyKing = KingSquare(work, enemy);
  if (!(OnBoard(enemyKing) && after.Has(enemyKing, kMapWinnable))) {
    const int entry = enemy == kWhite ? kWhiteShortCastleEntry : kBlackShortCastleEntry;
    record.enemyShortCastleClosed = before[entry].flags != 0 && after[entry].flags == 0;
    record.enemyLongCastleClosed = before[entry + 1].flags != 0 && after[entry + 1].flags == 0;
  }

  const bool check = (move.flags & kMoveCheck) != 0;
  for (const MoveRecord& next : followUps) {
    // Tested ahead of the capture filter, since a quiet move can threaten mate too. If several do,
    // the last one in the list is kept.
    if (!check && (next.flags & kMoveMate)) {
      record.mateThreat = true;
      record.mateThreatMove = next;
    }
    if ((next.flags & kMoveIllegal) || !(next.flags & kMoveCapture)) continue;
    if (!CaptureWins(ClassifyCapture(work, next))) continue;
    if (before.Has(next.to, kMapWinnable)) continue;
    // Capturing the king stands for check. If a White bishop leaves e4 and the rook on e1 now hits
    // the king on e8, next.from is e1 and not the bishop's new square, so the check is discovered.
    if (next.to == enemyKing && next.from != destination && !castling)
      record.discoveredCheck = true;
    record.AddThreat(next.from, next.to);
  }
}

}  // namespace qv
