// The mentor's analysis of a stretch of the game: game analysis (every move
// from a point to the end, annotated) and the explanation of a blunder (the
// positions before and after the user's move). Both step the mentor through
// the game's moves and finish on a worker thread.
//
// The stepping runs on the main thread through the answer queue. The worker
// ("QVANAL_THREAD") works on copies only: it writes the comments into its own
// list, and the comments and the game's last steps are applied on the main
// thread afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "chess/board.h"
#include "platform/hook_slots.h"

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

// The longest main line an analysis takes.
inline constexpr int kMaxAnalysedMoves = 32768;
// The worker's name.
inline constexpr const char* kAnalysisThreadName = "QVANAL_THREAD";

// What the analysis asks of the windows above the engine layer. An empty
// slot does the least: no message, the built-in texts.
struct AnalysisServices {
  // Posts the analysis-progress message (code, percent) to the window.
  // Called on the main thread only.
  std::function<void(void* window, int code, int percent)> postProgress;
  // The current text table's text of (id, key1, key2), empty when it has none.
  std::function<std::string(int id, int key1, int key2)> tableText;
  // The explanation of a blunder for the Blunder Alert dialog (the window
  // the explanation was started with): plain text and brace commands.
  std::function<void(void* window, const std::string& text, const std::string& commands)>
      explainBlunder;
};
AnalysisServices& TheAnalysisServices();
void VisitSlots(const AnalysisServices& table, const SlotVisit& visit);

// window: the receiver of the progress messages (opaque here).
int StartGameAnalysis(GameRecord* game, int secondsPerMove, void* window);
int StartBlunderExplanation(GameRecord* game, int secondsPerMove, void* window);
void OnAnalysisMove(GameRecord* game, const MoveRecord& move);
void OnExplanationMove(GameRecord* game, const MoveRecord& move);
void FinishGameAnalysis(GameRecord* game);
void FinishBlunderExplanation(GameRecord* game);
// The task's mentor went silent or ended (the user has been told): the game
// goes back to its ply, its engines start again and the window gets
// kAnalysisFailed.
void GiveUpMentorAnalysis(GameRecord* game, std::uint32_t task);
// Whether the game has an analysis or explanation running (also while its
// worker writes the comments).
bool IsAnalysisRunning(const GameRecord* game);

// The comment of an analysed position: board and side are the position,
// ply its plies from the game's start and moveNumber the game's start move
// number (the variation is numbered from the position's own move number),
// notationStyle the game's. 1 when written.
int AnalysisEntryComment(const AnalysisEntry& entry, const Board88& board, int side, int ply,
                         int moveNumber, std::string& out, int notationStyle = 0);

}  // namespace qv
