// Move commentary sentences: what a move achieves (positive features in a
// fixed order of priority) and what it gives away (drawbacks), written from
// a move feature record as message-table rows interleaved with display
// commands that mark the pieces on the board while the sentence is spoken.
#pragma once

#include <span>
#include <string>

#include "chess/board.h"
#include "mentor/commentary/move_features.h"

namespace qv {

// Positive feature types in priority order, and the number of them.
enum FeatureType : int {
  kFeatureMate = 0,
  kFeatureStalemate,
  kFeatureMovedToSafety,
  kFeatureMateThreat,
  kFeatureTrapped,
  kFeaturePinNoFreeMove,
  kFeaturePinFreeMove,
  kFeatureSkewer,
  kFeatureUnpinnedOwn,
  kFeatureSaved,
  kFeatureThreats,
  kFeatureBlockade,
  kFeaturePromotionReady,
  kFeaturePromotionStopped,
  kFeatureNewPassed,
  kFeatureEnemyIsolated,
  kFeatureRookBehindPasser,
  kFeaturePasserAdvanced,
  kFeatureOnlyOpenFile,
  kFeatureOwnCastleOpened,
  kFeatureEnemyCastleClosed,
  kFeatureQueenOffCorner,
  kFeatureKnightOffRim,
  kFeatureTypeCount
};

// Commentary modes: 0 the annotator's wording, 2 the advice (the sentence
// speaks to the viewer about their own side).
inline constexpr int kModeAdvice = 2;

// The sentence of moves[index] (a legal move of the position board) from its
// feature record: an intro with the move in words (withIntro), then up to
// maxFeatures features of types 0..lastType picked by priority, each with its
// marks. firstOfLine marks the first move of a line; firstOnly the sentence
// of a line's first move alone.
void FeatureSentence(const Board88& board, std::span<const MoveRecord> legalMoves, int index,
                     const MoveFeatures& features, bool firstOfLine, int mode, bool withIntro,
                     int maxFeatures, int lastType, bool firstOnly, std::string& out);

// Comments each move of the line played from board in turn (the side of the
// first move's piece moves first). count comes back as the number of moves
// commented: a move that is not legal where it stands ends the line, as does
// a move that leaves insufficient material and, with firstOnly, the first
// move. sideLabels writes each move's board script first. The idle hook is
// asked before and between moves; a nonzero answer ends the line there.
void DescribeMoveLine(const Board88& board, std::span<const MoveRecord> moves, int& count, int mode,
                      bool sideLabels, bool firstOnly, int style, std::string& out);

// What the move (played from board by the piece on its from-square) gives
// away, ending in ". "; empty for a move that is not legal.
void DescribeMoveDrawbacks(const Board88& board, const MoveRecord& move, std::string& out);

}  // namespace qv
