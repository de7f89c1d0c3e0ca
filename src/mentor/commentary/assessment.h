// Position assessment: the static measures the annotator compares positions
// by (material, pawn structure, piece activity, king position), the sentences
// that say how a line of moves changed them, and the material balance after
// an exchange.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "chess/board.h"

namespace qv {

// Index of a side in the paired fields: 0 Black, 1 White.
constexpr int SummaryIndex(int colour) {
  return colour == kWhite ? 1 : 0;
}

struct MaterialSummary {
  std::array<std::array<int, 6>, 2> counts{};  // pieces per kind, king included
  std::array<int, 2> material{};               // Q 9, R 5, B 3, N 3, P 1 (no king)
  std::array<int, 2> mobility{};               // activity of queens, rooks, bishops, knights
  std::array<int, 2> kingSafety{};             // pressure on the enemy king's zone
  std::array<int, 2> kingCentreDistance{};  // rank plus file distance of the king from the centre
  std::array<int, 2> pawnScore{};
  std::array<int, 2> pawnCount{};
  int kingDistance = 0;  // rank difference plus file difference between the kings
  bool insufficientMaterial = false;
  bool bareEnding = false;  // no pawns, the weaker side has no material, the stronger at least 5
  int stronger = kWhite;    // White when its material is at least Black's
};

void BuildMaterialSummary(const Board88& board, MaterialSummary& summary);

// The pawn-structure score of side, and with commands the display groups
// that show it: ghosts of the side's pawns, highlight runs from its passed
// pawns to their promotion squares, pawn-chain arrows ("W" or "B") and
// highlights of the empty files beside its isolated pawns.
struct PawnStructureView {
  int score = 0;
  std::string commands;
};
PawnStructureView PawnStructure(const Board88& board, int side, bool withCommands);

// How the material changed between two summaries over a line of moves.
struct MaterialChange {
  std::array<std::array<int, 6>, 2> gained{};  // by SummaryIndex: pieces won per kind
  std::array<std::array<int, 6>, 2> lost{};    // pieces lost per kind (promoted pawns not counted)
  int swing = 0;                               // side's material change minus the other side's
  bool realChange = false;                     // the swing is more than a knight's value
  bool restoresBalance = false;  // the line ends with a capture that only wins back material
};
MaterialChange CompareMaterial(const MaterialSummary& before, const MaterialSummary& after,
                               const MoveRecord* moves, int count, int side);

// The rows and words the assessment sentences are made of. The message
// table's reader supplies them; a missing builder falls back to plain forms.
struct AssessmentWords {
  // Row (id, key1, key2), one variant; empty when the table has none.
  std::function<std::string(int id, int key1, int key2)> row;
  // A material list in words (counts per kind; key is key1 of its rows).
  std::function<std::string(const std::array<int, 6>& counts, int key, bool last)> materialList;
  // "third" for 3.
  std::function<std::string(int n)> ordinal;
  // The connector before item k of n of a list.
  std::function<std::string(int k, int n, bool leadingBlank, int key)> listConnector;
};

// Assessment types, in the order sentences are picked.
enum AssessmentType : int {
  kAssessMateOrStalemate = 0,
  kAssessInsufficientMaterial = 1,
  kAssessMaterial = 2,
  kAssessPawnCounts = 3,
  kAssessMobility = 4,
  kAssessPawnStructure = 5,
  kAssessKingSafety = 6,
  kAssessKingCentre = 7,   // 7 and 8: king centralisation in a bare ending
  kAssessKingDistance = 9  // 9 and 10: king distance in a bare ending
};

// Plays the line (count moves, side moves first; a move missing from the
// legal moves is made as given), compares the summaries before and after and
// writes up to maxItems sentences of types firstType..lastType, in type
// order; a mate, stalemate or dead draw ends the list. Mode 2 words the
// sentences about side as the viewer's own (key1 0 instead of the colour).
// Rows, with key1 "who" = side's colour (or 0 in mode 2) unless stated:
//   0  78 side gives the mate or stalemate, 79 the other side does; key1 1
//      mate, 2 stalemate; key2 1; %s the ordinal of the finishing move
//   1  99 (0, 1)
//   2  52 what side won, 53 what it lost (who; 2 when the row ends with its
//      list, else 1), %s a material list; joined by 34 (13, 1); 98 (who, 1)
//      when the line's last capture only wins back material
//   3  pawns only: 54 side a pawn up on balance, 55 a pawn down (who, 1);
//      else 52/53 with pawn lists, or 37 (who, 1)
//   4  71 better, 72 worse mobility (who; grade 1 above 10, 2 above 25, 3
//      above 50)
//   5  73 better, 74 worse pawn structure (who; grade 1 above 15, 2 above 50,
//      3 above 100), followed by the pawn commands of the side it favours
//   6  75 (the colour whose king pressure grew, or 0; grade 1 for 4-6, 2 for
//      7-10, 3 above 10)
//   7  76 (the stronger side's colour; 1 its king nearer the centre, 2
//      farther), 8 the same for the weaker side: bare endings only
//   9  77 (the stronger side's colour; 1 the kings closer), 10 (...; 2 apart)
// The first sentence sits in row 100 (0, 1) when withIntro, the second in
// 101, the others in 102 and the last of more than three in 103. With
// withComparisons: 88 (new stronger colour, 1) when the stronger side
// changed, 36 (the winner, 1) with the material when at least 5 changed
// hands, 89 (0, 1) when nothing at all was said.
std::string AssessLine(const Board88& board, const MoveRecord* moves, int count, int side, int mode,
                       bool withIntro, int maxItems, int firstType, int lastType,
                       bool withComparisons, const AssessmentWords& words);

// Plays the line and names the material side won (52) and lost (53) inside
// row 35 (key1 50 when side came out ahead or even, 51 behind).
std::string ExchangeOutcome(const Board88& board, int side, const MoveRecord* line, int count,
                            const AssessmentWords& words);
// Equal material: row 142 (0, 1). Otherwise, when the stronger side has at
// least as many pieces of every kind, row 52 (5, the stronger colour) with
// its surplus; empty when neither applies.
std::string MaterialBalance(const Board88& board, const AssessmentWords& words);
// When the played line ends materially worse for side than the engine's line:
// row 35 (50, 1) around what side failed to win (52) and lost (53); empty
// otherwise.
std::string CompareLineOutcomes(const Board88& board, int side, const MoveRecord* line, int count,
                                const MoveRecord* playedLine, int playedCount,
                                const AssessmentWords& words);

}  // namespace qv
