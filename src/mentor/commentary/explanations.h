// One-line explanations of the legal moves of a position, computed on demand
// and kept per move while the position stays the same (the coach's move list
// asks for them move by move), and the explanation of one move from its
// feature record.
//
// The cache is the program's one shared commentary state: the main thread
// alone uses it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chess/board.h"
#include "mentor/commentary/move_features.h"

namespace qv {

// Rows of the explanations.
enum ExplanationRow : int {
  kRowBookMoveNoComment = 134,
  kRowExplainMate = 155,
  kRowExplainStalemate = 156,
  kRowExplainMateThreat = 157,
  kRowExplainCheck = 158,
  kRowExplainDiscoveredCheck = 159,
  kRowExplainCheckAgainstCheck = 160,
  kRowExplainMovedToDefended = 161,
  kRowExplainMovedToSafety = 162,
  kRowExplainSaved = 163,
  kRowExplainPinNoFreeMove = 164,
  kRowExplainPinFreeMove = 165,
  kRowExplainSkewer = 166,
  kRowExplainUnpinned = 167,
  kRowExplainTrapped = 168,
  kRowExplainBlockade = 169,
  kRowExplainNewPassed = 170,
  kRowExplainPromotionReady = 171,
  kRowExplainPromotionStopped = 172,
  kRowExplainOnlyOpenFile = 173,
  kRowExplainCastleOpened = 174,
  kRowExplainCastleClosed = 175,
  kRowExplainEnemyIsolated = 176,
  kRowExplainRookBehindPasser = 177,
  kRowExplainFianchetto = 178,
  kRowExplainEnPassant = 179,
  kRowExplainThreats = 180,
};

// The explanation of move (a legal move of side from board) from its
// feature record: the first rule that applies, or nothing.
void ExplainMove(const Board88& board, int side, const MoveRecord& move,
                 const MoveFeatures& features, std::string& out);

// Empties the cache and makes it the position's: its legal moves and its
// full tactical map.
void PrepareMoveExplanations(const Board88& board, int side);
// The number of legal moves of the prepared position.
int ExplanationMoveCount();
// The explanation of legal move moveIndex: its notation in style, a tab and
// the explanation, brace commands removed. The move is written into
// moves[plyCount] (moves are the game's from the initial position); with
// useBook the reference book's comment of that line comes first when the
// line is in it. Computed once per move: later calls answer the kept text.
// "" for an index outside the legal moves.
std::string MoveExplanation(int moveIndex, std::vector<MoveRecord>& moves, int plyCount,
                            bool useBook, int style);
void FreeMoveExplanations();
// The index of the prepared position's legal move typed as text: origin and
// destination squares ("e7e8", files in either case) and a promotion letter
// (q, b, n, r in either case; a blank, a tab or nothing mean a queen; the
// letter counts only for promotions). -1 when the text names no legal move.
int FindMoveByText(std::string_view text);

}  // namespace qv
