/*
 * Turns the computed features of a chess move into commentary text with board marks mixed in. For
 * one move, the features worth telling are picked in order, each gets a row of the message table
 * by three keys, and the row is filled with piece or square words. The position before and after
 * the move travels through the sentence builders in one shared record, and finished text is
 * appended to the caller's string. A line of moves is told by repeating this while playing each
 * move on a working board; a separate path lists the drawbacks of a single move.
 */
#include "mentor/commentary/sentences.h"

#include <algorithm>
#include <vector>

#include "chess/notation.h"
#include "mentor/commentary/display_commands.h"
#include "mentor/commentary/message_table.h"
#include "mentor/commentary/move_words.h"
#include "mentor/commentary/tactical_map.h"

namespace qv {
namespace {

// Rows of the sentences.
enum SentenceRow : int {
  kRowJoiner = 35,
  kRowCheck = 38,
  kRowDiscoveredCheck = 39,
  kRowCheckAgainstCheck = 40,
  kRowMate = 41,
  kRowMateAgainstCheck = 42,
  kRowStalemate = 43,
  kRowPinNoFreeMove = 44,
  kRowPinFreeMove = 45,
  kRowSkewer = 46,
  kRowUnpinned = 47,
  kRowTrapped = 48,
  kRowIsolated = 49,
  kRowMovedToDefended = 50,
  kRowMovedToSafety = 51,
  // This row and kRowIntro each have a second row right behind them: FeatureSentence adds 1 when
  // the move is the only legal one, giving 58 and 60. Keep those two numbers free.
  kRowIntroFirst = 57,
  kRowIntro = 59,
  kRowThreat = 61,
  kRowSaved = 62,
  kRowHanging = 63,
  kRowMateThreat = 64,
  kRowBlockade = 65,
  kRowNewPassed = 66,
  kRowEnemyPassed = 67,
  kRowCastleOpened = 68,
  kRowCastleClosed = 69,
  kRowPasserAdvanced = 70,
  kRowPromotionReady = 90,
  kRowPromotionStopped = 91,
  kRowKnightOffRim = 92,
  kRowQueenOffCorner = 93,
  kRowOnlyOpenFile = 94,
  kRowKnightToRim = 95,
  kRowQueenToCorner = 96,
  kRowRookBehindPasser = 97,
  kRowOnlyMove = 135,
  kRowFirstMoveIntro = 181,
};

// List-connector keys.
enum ConnectorKey : int {
  // Passed as the key of ListConnector to say what kind of list is being joined. A key may serve
  // several sentences: kListSaved also joins trapped and unpinned pieces.
  kListThreats = 5,
  kListSaved = 6,
  kListPins = 7,
  kListPawns = 8,
  kListFeatures = 9,
  kListHanging = 10,
  kListOwnPawns = 11,
  kListDrawbacks = 12,
};

// Decides whether a feature has anything to say; PickFeatures drops the rest. A type without a
// case here counts as absent, so a new feature needs a case both here and in FeatureText.
bool Present(const MoveFeatures& f, int type) {
  switch (type) {
    case kFeatureMate:
      return f.mates;
    case kFeatureStalemate:
      return f.stalemates;
    case kFeatureMovedToSafety:
      return f.movedToDefended || f.movedToSafety;
    case kFeatureMateThreat:
      return f.mateThreat;
    case kFeatureTrapped:
      return f.trapped.count > 0;
    case kFeaturePinNoFreeMove:
      return f.pinsNoFreeMove.count > 0;
    case kFeaturePinFreeMove:
      return f.pinsFreeMove.count > 0;
    case kFeatureSkewer:
      return f.skewers.count > 0;
    case kFeatureUnpinnedOwn:
      return f.unpinnedOwn.count > 0;
    case kFeatureSaved:
      return f.saved.count > 0;
    case kFeatureThreats:
      return f.threatTargetCount > 0;
    case kFeatureBlockade:
      return f.blockadedPawn != kNoSquare;
    case kFeaturePromotionReady:
      return f.promotionReady != kNoSquare;
    case kFeaturePromotionStopped:
      return f.promotionStopped != kNoSquare;
    case kFeatureNewPassed:
      return f.newPassed.count > 0;
    case kFeatureEnemyIsolated:
      return f.enemyIsolated.count > 0;
    case kFeatureRookBehindPasser:
      return f.rookBehindPasser != kNoSquare;
    case kFeaturePasserAdvanced:
      // An advanced passer gives way when a pawn is ready to promote, so the two sentences do not
      // both appear for one move.
      return f.passerAdvancedTo != kNoSquare && f.promotionReady == kNoSquare;
    case kFeatureOnlyOpenFile:
      return f.onlyOpenFile;
    case kFeatureOwnCastleOpened:
      return f.ownShortCastleOpened || f.ownLongCastleOpened;
    case kFeatureEnemyCastleClosed:
      return f.enemyShortCastleClosed || f.enemyLongCastleClosed;
    case kFeatureQueenOffCorner:
      return f.queenOffCorner;
    case kFeatureKnightOffRim:
      return f.knightOffRim;
    default:
      return false;
  }
}

// How many features may follow a type, and the last place it may take.
int MoreAfter(int type) {
  // Zero closes the list right after a mate or stalemate; 99 stands for no practical limit.
  return type == kFeatureMate || type == kFeatureStalemate ? 0 : 99;
}
int LatestPosition(int type) {
  // Place 0 means the feature is told only when nothing was picked before it.
  return type == kFeatureMovedToSafety || type == kFeatureQueenOffCorner ||
                 type == kFeatureKnightOffRim
             ? 0
             : 99;
}

// Walks the types in numeric order, so their enum values set both the priority and the order of
// the sentences. lastType is included, and a maxFeatures of 0 gives an empty list.
std::vector<int> PickFeatures(const MoveFeatures& f, int maxFeatures, int lastType) {
  std::vector<int> picked;
  int limit = maxFeatures;
  for (int type = 0; type <= lastType && type < kFeatureTypeCount; ++type) {
    if (static_cast<int>(picked.size()) >= limit) break;
    // The size before the push is the place the type would take. With one feature already picked,
    // the place is 1, so a queen leaving the corner (latest place 0) is passed over.
    if (!Present(f, type) || static_cast<int>(picked.size()) > LatestPosition(type)) continue;
    picked.push_back(type);
    // The limit can shrink but not grow. With maxFeatures 99, a mate picked first gives min(99, 1
    // + 0) = 1 and the next round stops; an ordinary feature gives min(99, 1 + 99) and leaves 99.
    limit = std::min(limit, static_cast<int>(picked.size()) + MoreAfter(type));
  }
  return picked;
}

char SideCode(int colour) {
  return colour == kBlack ? 'B' : 'W';
}

// Everything one sentence needs to know about the move it speaks of.
struct Scene {
  // Kept beside the later position because a square in a feature list may be empty after the move;
  // the piece is then looked up here.
  Board88 before;
  Board88 after;  // the position after the move
  MoveRecord move;
  int mover = kWhite;
  int enemy = kBlack;
  // Selects a family of rows: most sentences add 10 times this to their third key, threats 100
  // times.
  int mode = 0;
};

// The row for a sentence: variant 1, or 2 when it is the last of its list and
// ends with its list; plus 10 x the mode.
std::string SentenceRow(int id, int key1, bool last, int mode) {
  // In mode 2 the first lookup uses key 21 and the closing variant 22. If the table has no text
  // for the closing variant, the first one stays, so a row without a special ending still yields a
  // sentence.
  std::string row = CommentaryText(id, key1, 1 + 10 * mode);
  if (last && PlaceholderPosition(row) == 2) {
    std::string lastRow = CommentaryText(id, key1, 2 + 10 * mode);
    if (!lastRow.empty()) row = lastRow;
  }
  return row;
}

// key1 of a sentence about a side: its colour, or 0 for the viewer's own
// side in the advice.
int SideKey(const Scene& scene, int colour) {
  return scene.mode == kModeAdvice && colour == scene.mover ? 0 : colour;
}

// The words of the pieces on the squares (in the position after the move),
// each after its list connector and its marks.
template <typename Marks>
std::string PieceItems(const Scene& scene, const std::uint8_t* squares, int n, int form,
                       int formCode, bool lastInSentence, int key, Marks&& marks) {
  // Each item is written as connector, marks, then words, so the marks of a piece come directly
  // before its name.
  std::string items;
  for (int i = 0; i < n; ++i) {
    const int square = squares[i];
    if (!OnBoard(square)) continue;
    // Falls back to the earlier position when the square is now empty, as for a piece that has
    // left it.
    const int piece = scene.after[square] != 0 ? scene.after[square] : scene.before[square];
    ListConnector(i + 1, n, false, key, items);
    marks(i, square, items);
    int counts[6];
    // Counted anew for each item, because the counts must belong to the colour of that piece.
    CountKinds(scene.after, ColourOf(piece), counts);
    // The final item is flagged only if the row also ends with the list; otherwise more words of
    // the row follow it.
    PieceWords(piece, square, counts, form, formCode, lastInSentence && i == n - 1, items);
  }
  return items;
}

void Ghost(const Scene& scene, int square, std::string& out) {
  const int piece = scene.after[square] != 0 ? scene.after[square] : scene.before[square];
  WriteGhost(piece, square, true, out);
}

// A row filled with the pieces on squares.
std::string PiecesSentence(const Scene& scene, int id, int key1, bool last,
                           const std::uint8_t* squares, int n, int key, int form, bool ghosts) {
  // The row is fetched first because its form code and placeholder decide how the pieces are
  // worded. The sentence builders all call TakeFormCode before they test the placeholder or fill
  // the row; keep that order.
  std::string row = SentenceRow(id, key1, last, scene.mode);
  const int formCode = TakeFormCode(row);
  // Tested again on the chosen row, since SentenceRow may have kept the first variant although
  // this sentence is the last.
  const bool endsWithList = last && PlaceholderPosition(row) == 2;
  const std::string items = PieceItems(scene, squares, n, form, formCode, endsWithList, key,
                                       [&](int, int square, std::string& out) {
                                         if (ghosts) Ghost(scene, square, out);
                                       });
  return FillRow(row, items);
}

// Pinned or skewered pieces: each highlighted, with an arrow from the pinner
// to the piece behind.
std::string PinSentence(const Scene& scene, int id, int key1, int key2Override, bool last,
                        const FeaturePins& pins, int arrowColour, int form) {
  // A non-zero override is used as the third key as it stands, bypassing the mode and the choice
  // of a closing variant. DescribeMoveDrawbacks passes 11 or 12 this way.
  std::string row = key2Override != 0 ? CommentaryText(id, key1, key2Override)
                                      : SentenceRow(id, key1, last, scene.mode);
  const int formCode = TakeFormCode(row);
  const bool endsWithList = last && PlaceholderPosition(row) == 2;
  const std::string items = PieceItems(
      scene, pins.squares.data(), pins.count, form, formCode, endsWithList, kListPins,
      [&](int i, int square, std::string& out) {
        WriteHighlight(square, true, out);
        // The squares, pinners and beyond arrays run in parallel, so index i must mean the same
        // pin in all three. One arrow spans the whole line, across the highlighted piece.
        WriteArrow(pins.pinners[static_cast<std::size_t>(i)],
                   pins.beyond[static_cast<std::size_t>(i)], SideCode(arrowColour), true, out);
      });
  return FillRow(row, items);
}

// The path of a pawn to its promotion square, highlighted.
void PromotionPath(int square, int colour, std::string& out) {
  // Row 0 is the eighth rank, so White's pawns move towards lower rows. A white pawn on e5 is in
  // row 3: next is 2 and end is 0, which marks e6, e7 and e8. A pawn already on its last row adds
  // nothing.
  const int row = RowOf(square);
  const int end = colour == kWhite ? 0 : 7;
  const int next = colour == kWhite ? row - 1 : row + 1;
  if (row == end || next < 0 || next > 7) return;
  WriteHighlightFileRun(FileOf(square), next, end, true, out);
}

std::string MateSentence(const Scene& scene, const MoveFeatures& f, bool last) {
  std::string marks;
  // The board array also stores the square of each king, so no search is needed. If that square is
  // not on the board, the marks are left out and the sentence is still written.
  const int king = scene.after[scene.enemy == kWhite ? kWhiteKingIndex : kBlackKingIndex];
  if (OnBoard(king)) {
    std::uint8_t first = kNoSquare, second = kNoSquare;
    // Asks for the first attacker and then for a second, so a double check gets two arrows. The
    // comparison of the two squares prevents the same arrow from being drawn twice.
    const int checkers = FindAttackers(scene.after, king, scene.mover, 1, first);
    if (checkers > 0) WriteArrow(first, king, SideCode(scene.mover), true, marks);
    if (FindAttackers(scene.after, king, scene.mover, 2, second) > 1 && second != first)
      WriteArrow(second, king, SideCode(scene.mover), true, marks);
    // The squares the king cannot flee to, and who guards them (looked at
    // without the king, so that a checking line covers the squares behind it).
    Board88 noKing = scene.after;
    noKing[king] = 0;
    // Directions are numbered from 1 to 8 in kRayStep. Squares held by the king's own side are
    // skipped as no flight squares, but a square held by the mating side stays in: the king could
    // capture there unless that piece is protected.
    for (int dir = 1; dir <= 8; ++dir) {
      const int flight = king + kRayStep[static_cast<std::size_t>(dir)];
      if (!OnBoard(flight) || (noKing[flight] != 0 && ColourOf(noKing[flight]) == scene.enemy))
        continue;
      // One guard per flight square is enough to explain why it is closed, so only the first one
      // found gets an arrow. A square without a guard stays unmarked.
      std::uint8_t guard = kNoSquare;
      if (FindAttackers(noKing, flight, scene.mover, 1, guard) == 0) continue;
      WriteArrow(guard, flight, SideCode(scene.mover), true, marks);
      WriteHighlight(flight, true, marks);
    }
  }
  const int id = f.checkAgainstCheck ? kRowMateAgainstCheck : kRowMate;
  std::string text = marks + SentenceRow(id, SideKey(scene, scene.enemy), last, scene.mode);
  // Three pauses of 250 follow the sentence, after its text rather than inside it.
  for (int i = 0; i < 3; ++i)
    WriteVoiceDelay(250, text);
  return text;
}

// The threatened move is a further move of the same side, so its piece and its wording are taken
// from the position after the move just played.
std::string MateThreatSentence(const Scene& scene, const MoveFeatures& f, bool last) {
  const MoveRecord& threat = f.mateThreatMove;
  std::string marks;
  if (OnBoard(threat.from) && OnBoard(threat.to)) {
    // The arrow shows the threatened move and the ghost puts the moving piece on its destination,
    // although it still stands on threat.from in the position.
    WriteArrow(threat.from, threat.to, SideCode(scene.mover), true, marks);
    WriteGhost(scene.after[threat.from], threat.to, true, marks);
  }
  std::string words;
  WriteVoiceDelay(150, words);
  MoveInWords(scene.after, scene.mover, threat, true, false, words);
  WriteVoiceDelay(150, words);
  return marks + FillRow(SentenceRow(kRowMateThreat, 0, last, scene.mode), words);
}

// One target gets a sentence that depends on the number of attackers; several targets are told as
// a list. The check rows belong to the single-target case, so a king among several targets is
// listed like the other pieces.
std::string ThreatSentence(const Scene& scene, const MoveFeatures& f, bool last) {
  const int n = f.threatTargetCount;
  const int style = scene.mode;
  // threatFrom and threatTo are parallel and may name a target more than once. If moves from f3
  // and b2 both go to e5, the target e5 gets two arrows and then one ghost.
  auto attacks = [&](int target, std::string& out) {
    for (int m = 0; m < f.threatMoveCount; ++m) {
      if (f.threatTo[static_cast<std::size_t>(m)] == target)
        WriteArrow(f.threatFrom[static_cast<std::size_t>(m)], target, SideCode(scene.mover), true,
                   out);
    }
    Ghost(scene, target, out);
  };
  if (n == 1) {
    const int target = f.threatTargets[0];
    // Held within 1 to 7 because the number becomes part of a row key, here and in the check rows.
    const int attackers = std::clamp<int>(f.threatAttackers[0], 1, 7);
    std::string marks;
    attacks(target, marks);
    const bool check = scene.after[target] == (scene.enemy | kKing);
    std::string row;
    if (check) {
      // A check that answers a check takes precedence over a discovered one when both flags are
      // set.
      const int id = f.checkAgainstCheck ? kRowCheckAgainstCheck
                     : f.discoveredCheck ? kRowDiscoveredCheck
                                         : kRowCheck;
      // For a check the attacker count is added to the second key, while the third key follows the
      // usual variant and mode scheme.
      row = SentenceRow(id, SideKey(scene, scene.enemy) + attackers, last, style);
    } else {
      const int key1 = SideKey(scene, scene.enemy) + 1;
      // Here the number of targets goes into the second key and the number of attackers into the
      // third. Two attackers in mode 1 give 2 + 10 + 100 = 112, and 122 for the closing variant.
      row = CommentaryText(kRowThreat, key1, attackers + 10 + 100 * style);
      if (last && PlaceholderPosition(row) == 2)
        row = CommentaryText(kRowThreat, key1, attackers + 20 + 100 * style);
    }
    const int formCode = TakeFormCode(row);
    int counts[6];
    CountKinds(scene.after, scene.enemy, counts);
    std::string words;
    PieceWords(scene.after[target], target, counts, 0, formCode,
               last && PlaceholderPosition(row) == 2, words);
    return marks + FillRow(row, words);
  }
  // The number of targets, capped at 7, is added to the side key. Three targets in mode 1 use
  // third key 111, or 121 when the list ends the sentence.
  const int key1 = SideKey(scene, scene.enemy) + std::min(n, 7);
  std::string row = CommentaryText(kRowThreat, key1, 11 + 100 * style);
  if (last && PlaceholderPosition(row) == 2)
    row = CommentaryText(kRowThreat, key1, 21 + 100 * style);
  const int formCode = TakeFormCode(row);
  const std::string items = PieceItems(
      scene, f.threatTargets.data(), n, 0, formCode, last && PlaceholderPosition(row) == 2,
      kListThreats, [&](int, int square, std::string& out) { attacks(square, out); });
  return FillRow(row, items);
}

// The square index itself is the second key, so the table holds words for each square, in a
// closing and a non-closing form.
std::string SquareWords(int square, bool last) {
  return CommentaryText(kRowSquareWords, square, last ? 2 : 1);
}

// Writes the sentence of one picked type. Side keys name the side whose pieces are spoken of: the
// enemy for trapped or pinned pieces, the mover for saved or unpinned ones. The caller must have
// checked that the feature is present, as the squares are used without another test.
std::string FeatureText(const Scene& scene, const MoveFeatures& f, int type, bool last) {
  const int mover = scene.mover;
  const int enemy = scene.enemy;
  const int mode = scene.mode;
  std::string text;
  switch (type) {
    case kFeatureMate:
      return MateSentence(scene, f, last);
    case kFeatureStalemate:
      // The third key has no variant part, just 10 times the mode; PickFeatures lets nothing
      // follow a stalemate, so no other ending is needed.
      return CommentaryText(kRowStalemate, 0, 10 * mode);
    case kFeatureMovedToSafety:
      // Keyed by the kind of the piece on the destination after the move, so a promoted pawn
      // counts as its new piece. Safety wins if both flags are set.
      return SentenceRow(f.movedToSafety ? kRowMovedToSafety : kRowMovedToDefended,
                         KindOf(scene.after[scene.move.to]), last, mode);
    case kFeatureMateThreat:
      return MateThreatSentence(scene, f, last);
    case kFeatureTrapped:
      return PiecesSentence(scene, kRowTrapped, SideKey(scene, enemy), last,
                            f.trapped.squares.data(), f.trapped.count, kListSaved, 0, true);
    case kFeaturePinNoFreeMove:
      return PinSentence(scene, kRowPinNoFreeMove, SideKey(scene, enemy), 0, last, f.pinsNoFreeMove,
                         mover, 0);
    case kFeaturePinFreeMove:
      return PinSentence(scene, kRowPinFreeMove, SideKey(scene, enemy), 0, last, f.pinsFreeMove,
                         mover, 0);
    case kFeatureSkewer:
      return PinSentence(scene, kRowSkewer, SideKey(scene, enemy), 0, last, f.skewers, mover, 0);
    case kFeatureUnpinnedOwn:
      return PiecesSentence(scene, kRowUnpinned, SideKey(scene, mover), last,
                            f.unpinnedOwn.squares.data(), f.unpinnedOwn.count, kListSaved, 0,
                            false);
    case kFeatureSaved:
      return PiecesSentence(scene, kRowSaved, SideKey(scene, mover), last, f.saved.squares.data(),
                            f.saved.count, kListSaved, 0, true);
    case kFeatureThreats:
      return ThreatSentence(scene, f, last);
    case kFeatureBlockade: {
      // Wrapped in an array of one so that the list builder can be used for a single pawn.
      const std::uint8_t pawn[1] = {f.blockadedPawn};
      return PiecesSentence(scene, kRowBlockade, SideKey(scene, enemy), last, pawn, 1, kListPawns,
                            0, true);
    }
    case kFeaturePromotionReady:
      // This row is filled with the name of a square, not a piece, so the ghost has to be put in
      // front of the sentence here instead of coming from PieceItems.
      Ghost(scene, f.promotionReady, text);
      return text + FillRow(SentenceRow(kRowPromotionReady, SideKey(scene, mover), last, mode),
                            SquareWords(f.promotionReady, last));
    case kFeaturePromotionStopped:
      Ghost(scene, f.promotionStopped, text);
      return text + FillRow(SentenceRow(kRowPromotionStopped, SideKey(scene, enemy), last, mode),
                            SquareWords(f.promotionStopped, last));
    case kFeatureNewPassed: {
      // Second key 1 is the wording for one pawn, 2 for several. The path to promotion is marked
      // for each pawn.
      std::string row = SentenceRow(kRowNewPassed, f.newPassed.count == 1 ? 1 : 2, last, mode);
      const int formCode = TakeFormCode(row);
      return FillRow(row, PieceItems(scene, f.newPassed.squares.data(), f.newPassed.count, 0,
                                     formCode, last && PlaceholderPosition(row) == 2, kListPawns,
                                     [&](int, int square, std::string& out) {
                                       Ghost(scene, square, out);
                                       PromotionPath(square, mover, out);
                                     }));
    }
    case kFeatureEnemyIsolated:
      return PiecesSentence(scene, kRowIsolated, SideKey(scene, enemy), last,
                            f.enemyIsolated.squares.data(), f.enemyIsolated.count, kListPawns, 0,
                            true);
    case kFeatureRookBehindPasser: {
      Ghost(scene, f.rookBehindPasser, text);
      // Rows 0 to 7 cover the whole file, showing the line shared by the passer and the piece
      // behind it.
      WriteHighlightFileRun(FileOf(f.rookBehindPasser), 0, 7, true, text);
      const std::string where =
          CommentaryText(kRowOnWord, 0, 1) + " " + SquareWords(f.rookBehindPasser, last);
      return text + FillRow(SentenceRow(kRowRookBehindPasser, KindOf(scene.after[scene.move.to]),
                                        last, mode),
                            where);
    }
    case kFeaturePasserAdvanced:
      Ghost(scene, f.passerAdvancedTo, text);
      return text + FillRow(SentenceRow(kRowPasserAdvanced, SideKey(scene, mover), last, mode),
                            SquareWords(f.passerAdvancedTo, last));
    case kFeatureOnlyOpenFile:
      WriteHighlightFileRun(FileOf(scene.move.to), 0, 7, true, text);
      return text + SentenceRow(kRowOnlyOpenFile, SideKey(scene, mover), last, mode);
    case kFeatureOwnCastleOpened:
      // Key 1 speaks of the short side and 0 of the long side; when both were opened the short
      // side is told.
      return SentenceRow(kRowCastleOpened, f.ownShortCastleOpened ? 1 : 0, last, mode);
    case kFeatureEnemyCastleClosed:
      // Key 2 means both sides were closed, 1 the short side alone and 0 the long side alone.
      return SentenceRow(kRowCastleClosed,
                         f.enemyShortCastleClosed && f.enemyLongCastleClosed ? 2
                         : f.enemyShortCastleClosed                          ? 1
                                                                             : 0,
                         last, mode);
    case kFeatureQueenOffCorner:
      return SentenceRow(kRowQueenOffCorner, SideKey(scene, mover), last, mode);
    case kFeatureKnightOffRim:
      return SentenceRow(kRowKnightOffRim, SideKey(scene, mover), last, mode);
    default:
      return {};
  }
}

// The class picks the intro wording. The order matters: a capture that is also a fianchetto stays
// class 1, and en passant counts as a capture.
int MoveClass(const MoveRecord& move, const MoveFeatures& f) {
  if ((move.flags & (kMoveKingCastle | kMoveQueenCastle)) != 0) return 2;
  if ((move.flags & (kMoveCapture | kMoveEnPassant)) != 0) return 1;
  return f.fianchetto ? 3 : 0;
}

void TrimTrailingBlanks(std::string& text) {
  while (!text.empty() && text.back() == ' ')
    text.pop_back();
}

}  // namespace

// Appends the sentence for one legal move to out, or leaves out untouched if the index is out of
// range or the origin is empty. The features must have been built for this same board and move.
void FeatureSentence(const Board88& board, std::span<const MoveRecord> legalMoves, int index,
                     const MoveFeatures& features, bool firstOfLine, int mode, bool withIntro,
                     int maxFeatures, int lastType, bool firstOnly, std::string& out) {
  if (index < 0 || static_cast<std::size_t>(index) >= legalMoves.size()) return;
  Scene scene;
  scene.before = board;
  scene.move = legalMoves[static_cast<std::size_t>(index)];
  if (!OnBoard(scene.move.from) || board[scene.move.from] == 0) return;
  scene.mover = ColourOf(board[scene.move.from]);
  scene.enemy = OtherSide(scene.mover);
  scene.mode = mode;
  scene.after = board;
  // A copy is played, so scene.move keeps the record from the legal move list.
  MoveRecord played = scene.move;
  MakeMove(played, scene.after);

  const std::vector<int> picked = PickFeatures(features, maxFeatures, lastType);
  const int n = static_cast<int>(picked.size());
  const bool onlyMove = legalMoves.size() == 1;
  std::string text;
  if (withIntro) {
    std::string words;
    MoveInWordsForList(board, legalMoves, index, mode == kModeAdvice, true, true, words);
    const int kind = KindOf(board[scene.move.from]);
    const int moveClass = MoveClass(scene.move, features);
    std::string intro;
    if (firstOnly) {
      // With firstOnly the intro depends on a feature being present; a move without one then adds
      // nothing at all.
      if (n > 0) intro = FillRow(CommentaryText(kRowFirstMoveIntro, 0, 0), words);
    } else if (firstOfLine && mode == kModeAdvice) {
      // The opening move of advice is keyed by piece kind alone; the other intros add the mover's
      // colour to the kind.
      intro = FillRow(CommentaryText(kRowIntroFirst + (onlyMove ? 1 : 0), moveClass, kind), words);
    } else {
      intro = FillRow(CommentaryText(kRowIntro + (onlyMove ? 1 : 0), moveClass, scene.mover + kind),
                      words);
    }
    CapitalizeOutsideBraces(intro);
    text += intro;
    // The joiner is chosen by the first feature, because it has to lead into that particular
    // sentence.
    if (n > 0 && !firstOnly) {
      text += ", ";
      text += CommentaryText(kRowJoiner, picked.front(), 0);
    }
  } else if (onlyMove) {
    text += CommentaryText(kRowOnlyMove, 0, 0);
  }
  for (int i = 0; i < n; ++i) {
    // The connector is left out only for a feature that would begin the text, where there is
    // nothing to connect to.
    if (i > 0 || withIntro || !text.empty()) ListConnector(i + 1, n, true, kListFeatures, text);
    text += FeatureText(scene, features, picked[static_cast<std::size_t>(i)], i == n - 1);
  }
  // Non-empty text ends with a blank so that more can follow; DescribeMoveLine trims it before
  // adding a comma.
  if (!text.empty() && text.back() != ' ') text += ' ';
  out += text;
}

// count goes in as the number of moves wanted and comes out as the number told. It becomes 0, with
// nothing written, if the list is empty or the first move does not start from a piece.
void DescribeMoveLine(const Board88& board, std::span<const MoveRecord> moves, int& count, int mode,
                      bool sideLabels, bool firstOnly, int style, std::string& out) {
  count = std::clamp(count, 0, static_cast<int>(moves.size()));
  if (count == 0 || !OnBoard(moves[0].from) || board[moves[0].from] == 0) {
    count = 0;
    return;
  }
  int side = ColourOf(board[moves[0].from]);
  // An odd count above 1, such as 3 or 5, ends with a move of the side that began, so that side
  // may be giving mate. With an even count the last move is the opponent's.
  if (firstOnly && count > 1 && count % 2 == 1) {
    // A mate in a few moves is clearest as the moves themselves.
    std::vector<MoveRecord> line(moves.begin(), moves.begin() + count);
    CompleteMoveFlags(board, side, line.data(), count);
    // The second test excludes the kMoveNotFound marker, which the bit test alone might let
    // through. On this path count keeps its full value, since the whole line is written.
    if ((line.back().flags & kMoveMate) != 0 && line.back().flags != kMoveNotFound) {
      out +=
          MoveSequenceText(board, line, 0, side == kBlack ? 1 : 0, side, side, style, true, false);
      return;
    }
  }
  Board88 work = board;
  TacticalMap before, after;
  BuildTacticalMap(work, side, before);
  const int wanted = count;
  // Restarts at 0 and is raised after each finished move, so an early stop leaves the number of
  // moves really told.
  count = 0;
  for (int i = 0; i < wanted; ++i) {
    if (AnnotatorYield() != 0) break;
    MoveList legal;
    Board88 scratch = work;
    GenerateLegalMoves(scratch, legal, side);
    const int index = FindMove(moves[static_cast<std::size_t>(i)], legal);
    // FindMove signals a missing move with an index at or past the count. An illegal move
    // therefore ends the line, keeping what was written so far.
    if (index >= legal.count) break;
    // The generated record is used instead of the caller's, so the later steps work with the flags
    // set by the move generator.
    MoveRecord move = legal[index];
    MoveFeatures features;
    BuildMoveFeatures(work, move, before, after, features);
    if (i > 0) {
      TrimTrailingBlanks(out);
      out += ", ";
    }
    if (sideLabels) WriteMoveScript(move, side, out);
    WriteVoiceDelay(200, out);
    FeatureSentence(work, MovesOf(legal), index, features, i == 0, mode, true, 99,
                    kFeatureTypeCount - 1, firstOnly, out);
    WriteCleanup(true, out);
    // Played only after the sentence is written, because FeatureSentence needs the position before
    // the move.
    MakeMove(move, work);
    count = i + 1;
    if (firstOnly || IsInsufficientMaterial(work)) break;
    side = OtherSide(side);
    // The map filled for the position after this move becomes the starting map of the next one.
    // The side must be switched and the move played before the renewal, which refreshes the map
    // for the new side to move.
    std::swap(before, after);
    RenewTacticalMap(work, side, before);
  }
}

// Adds one sentence joining all drawbacks found. An illegal move, an empty origin or a move
// without drawbacks leaves out unchanged.
void DescribeMoveDrawbacks(const Board88& board, const MoveRecord& move, std::string& out) {
  if (!OnBoard(move.from) || !OnBoard(move.to) || board[move.from] == 0) return;
  const int side = ColourOf(board[move.from]);
  Board88 scratch = board;
  MoveList legal;
  GenerateLegalMoves(scratch, legal, side);
  const int index = FindMove(move, legal);
  if (index >= legal.count) return;
  TacticalMap before, after;
  BuildTacticalMap(board, side, before);
  MoveFeatures f;
  BuildMoveFeatures(board, legal[index], before, after, f);
  Scene scene;
  scene.before = board;
  scene.after = board;
  scene.move = legal[index];
  MoveRecord played = scene.move;
  MakeMove(played, scene.after);
  scene.mover = side;
  scene.enemy = OtherSide(side);

  // The numbers are labels for the switch below, and the order of the tests is the order in which
  // the drawbacks are told.
  std::vector<int> drawbacks;
  if (f.ownHanging.count > 0) drawbacks.push_back(0);
  if (f.ownPinned.count > 0) drawbacks.push_back(1);
  if (f.enemyUnpinned.count > 0) drawbacks.push_back(2);
  if (f.enemyPassed.count > 0) drawbacks.push_back(3);
  if (f.ownIsolated.count > 0) drawbacks.push_back(4);
  if (f.queenToCorner) drawbacks.push_back(5);
  if (f.knightToRim) drawbacks.push_back(6);
  if (drawbacks.empty()) return;

  std::string text;
  const int n = static_cast<int>(drawbacks.size());
  for (int i = 0; i < n; ++i) {
    const bool last = i == n - 1;
    // The same values SentenceRow forms for mode 1: 1 + 10 and 2 + 10. They are passed directly,
    // so scene.mode can stay 0 here.
    const int key2 = last ? 12 : 11;
    if (i > 0) ListConnector(i + 1, n, true, kListDrawbacks, text);
    std::string part;
    auto pieces = [&](int id, int key1, const FeatureSquares& list, int form, int key,
                      bool ghosts) {
      std::string row = CommentaryText(id, key1, key2);
      const int formCode = TakeFormCode(row);
      return FillRow(row, PieceItems(scene, list.squares.data(), list.count, form, formCode,
                                     last && PlaceholderPosition(row) == 2, key,
                                     [&](int, int square, std::string& o) {
                                       if (ghosts) Ghost(scene, square, o);
                                     }));
    };
    switch (drawbacks[static_cast<std::size_t>(i)]) {
      case 0:
        part = pieces(kRowHanging, last ? 2 : 1, f.ownHanging, 3, kListHanging, true);
        break;
      case 1:
        // The mover's own pieces are pinned here, so the arrows take the enemy's side code.
        part = PinSentence(scene, kRowPinNoFreeMove, 1, key2, last, f.ownPinned, scene.enemy, 4);
        break;
      case 2:
        part = pieces(kRowUnpinned, 1, f.enemyUnpinned, 0, kListPins, false);
        break;
      case 3:
        part = pieces(kRowEnemyPassed, scene.enemy, f.enemyPassed, 0, kListPawns, true);
        break;
      case 4:
        part = pieces(kRowIsolated, 1, f.ownIsolated, 4, kListOwnPawns, true);
        break;
      case 5:
        part = CommentaryText(kRowQueenToCorner, 0, key2);
        break;
      default:
        part = CommentaryText(kRowKnightToRim, 0, key2);
        break;
    }
    // The later parts continue the same sentence after a connector, so just the first is
    // capitalised.
    if (i == 0) CapitalizeOutsideBraces(part);
    text += part;
  }
  // Removes blanks left by the last part so that the full stop sits directly after its final word.
  TrimTrailingBlanks(text);
  out += text;
  out += ". ";
}

}  // namespace qv
