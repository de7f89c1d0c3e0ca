// The mentor's analysis of a stretch of the game: game analysis (every move
// from a point to the end, annotated) and the explanation of a blunder (the
// positions before and after the user's move). Both step the mentor through
// the game's moves and finish on a worker thread.
#pragma once

#include <cstdint>
#include <string>

#include "chess/board.h"

namespace qv {

struct GameRecord;

// One analysed position. score: centipawns from White's view when stored;
// variationLength -1 marks a position found in the opening book.
struct AnalysisEntry {
  std::int32_t score = 0;
  MoveRecord variation[50] = {};
  std::int32_t variationLength = 0;
  std::int32_t searchTime = 0;  // centiseconds (game analysis only)
  std::int32_t depth = 0;       // game analysis only
};

// Progress of a game analysis, posted to its window (wParam of the
// analysis-progress message; lParam the percentage with kProgress).
inline constexpr int kAnalysisFailed = 0;
inline constexpr int kAnalysisProgress = 2;
inline constexpr int kAnalysisDone = 5;
inline constexpr int kAnalysisCancelled = 6;

// window: the receiver of the progress messages (opaque here).
int StartGameAnalysis(GameRecord* game, int secondsPerMove, void* window);
int StartBlunderExplanation(GameRecord* game, int secondsPerMove, void* window);
void OnAnalysisMove(GameRecord* game, const MoveRecord& move);
void OnExplanationMove(GameRecord* game, const MoveRecord& move);
void FinishGameAnalysis(GameRecord* game);
void FinishBlunderExplanation(GameRecord* game);
// 1 when written.
int AnalysisEntryComment(const AnalysisEntry& entry, const Board88& board, int side, int ply,
                         int moveNumber, std::string& out);

}  // namespace qv
