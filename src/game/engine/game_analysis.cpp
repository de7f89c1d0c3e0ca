#include "game/engine/game_analysis.h"

// Empty bodies until the game analysis lands; the mentor's tasks call into it.
namespace qv {

int StartGameAnalysis(GameRecord*, int, void*) {
  return 0;
}
int StartBlunderExplanation(GameRecord*, int, void*) {
  return 0;
}
void OnAnalysisMove(GameRecord*, const MoveRecord&) {}
void OnExplanationMove(GameRecord*, const MoveRecord&) {}
void FinishGameAnalysis(GameRecord*) {}
void FinishBlunderExplanation(GameRecord*) {}
int AnalysisEntryComment(const AnalysisEntry&, const Board88&, int, int, int, std::string&) {
  return 0;
}

}  // namespace qv
