// The weights of the static evaluation, in centipawns, gathered in one table:
// the evaluator reads every number it adds from here, and the personality
// percentages scale them afterwards. The table itself (eval_weights.cpp) is
// written by tools/corvid_tune, which fits it to the results of the engine's
// own games; the names below are the ones that file and the tool use.
#pragma once

namespace corvid {

// Indices into the table. A run of weights (by piece, rank or square) is named
// by its first index and its length.
enum WeightIndex : int {
  kWMaterialMg = 0,                 // 5: pawn, knight, bishop, rook, queen
  kWMaterialEg = kWMaterialMg + 5,  // 5
  kWBishopPairMg = kWMaterialEg + 5,
  kWBishopPairEg,
  kWPawnCentre,      // a pawn on d4, e4, d5 or e5 (from its own side)
  kWPawnNearCentre,  // a pawn on c4, f4, c5 or f5
  kWPawnAdvance,     // a c- to f-pawn, per rank from its own first
  kWIsolatedMg,
  kWIsolatedEg,
  kWDoubledMg,
  kWDoubledEg,
  kWBackwardMg,
  kWBackwardEg,
  kWConnectedMg,                      // 8, by rank: a pawn defended by a pawn or beside one
  kWConnectedEg = kWConnectedMg + 8,  // 8
  kWPassedMg = kWConnectedEg + 8,     // 8, by rank from the pawn's own side
  kWPassedEg = kWPassedMg + 8,        // 8
  kWPassedFreeEg = kWPassedEg + 8,    // per rank, the square in front empty
  kWPassedSupportedMg,                // per rank, defended by a pawn
  kWPassedSupportedEg,
  kWPassedEnemyKing,  // per square of the enemy king's distance to the stop square
  kWPassedOwnKing,    // per square of the own king's distance to it

  // Mobility by the number of squares a piece reaches that hold no piece of
  // ours and no enemy pawn guards: one value for every count, so that the
  // first few squares can be worth more than the last (runs of 9, 14, 15, 28).
  kWKnightMobilityMg,
  kWKnightMobilityEg = kWKnightMobilityMg + 9,
  kWBishopMobilityMg = kWKnightMobilityEg + 9,
  kWBishopMobilityEg = kWBishopMobilityMg + 14,
  kWRookMobilityMg = kWBishopMobilityEg + 14,
  kWRookMobilityEg = kWRookMobilityMg + 15,
  kWQueenMobilityMg = kWRookMobilityEg + 15,
  kWQueenMobilityEg = kWQueenMobilityMg + 28,
  kWKnightCentreMg = kWQueenMobilityEg + 28,  // per step nearer the centre
  kWKnightRimMg,                              // on the rim
  kWKnightCentreEg,
  kWKnightRimEg,
  kWKnightOutpost,
  kWBishopCentreMg,
  kWBishopCentreEg,
  kWRookOpenMg,  // on a file without pawns
  kWRookOpenEg,
  kWRookHalfOpenMg,  // on a file with enemy pawns only
  kWRookHalfOpenEg,
  kWRookSeventhMg,
  kWRookSeventhEg,
  kWQueenCentreEg,
  kWCentreControl,                 // per centre square a piece or pawn hits
  kWWideCentre,                    // per square of the wide centre a pawn hits
  kWKingMg,                        // 64, by square from the king's own side (a1 first)
  kWKingCentreEg = kWKingMg + 64,  // per step nearer the centre in the ending
  kWKingRimEg,
  kWShieldMissing,  // no own pawn in front of the king on a file next to it
  kWShieldFar,      // the shield pawn stands more than two ranks ahead
  kWKingOpenFile,   // a file next to the king without any pawn
  kWAttackMinor,    // per hit on the enemy king's zone
  kWAttackRook,
  kWAttackQueen,
  kWSafeCheckKnight,  // attack units per square a piece of ours could check the enemy king
  kWSafeCheckBishop,  // from, not held by an enemy pawn or the king itself
  kWSafeCheckRook,
  kWSafeCheckQueen,
  kWDangerWithQueen,  // sixty-fourths of the attack's square, the attacker with a queen
  kWDangerNoQueen,
  kWDangerCap,
  kWThreatPawnMg,  // per enemy piece (not a pawn) our pawns hit
  kWThreatPawnEg,
  kWThreatMinorMg,  // per enemy rook or queen our knights and bishops hit
  kWThreatMinorEg,
  kWThreatRookMg,  // per enemy queen our rooks hit
  kWThreatRookEg,
  kWTempo,  // for the side to move
  kWeightCount
};

// The table the engine plays with.
extern const int kEvalWeights[kWeightCount];

// Each weight's name in the table file ("material_mg[1]" for one of a run).
const char* WeightName(int index);

}  // namespace corvid
