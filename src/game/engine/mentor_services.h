// What the mentor's tasks ask of the mentor's own windows and writers above
// the engine layer: the Blunder Alert, the per-move evaluations of the
// post-game analysis, the advice and annotation writers and the Mentor Lines
// window. An empty slot does nothing (the task still ends as it should).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "chess/board.h"
#include "platform/hook_slots.h"

namespace qv {

struct GameRecord;
struct AnalysisEntry;

// What the annotator is given for a stretch of analysed moves.
struct AnnotationRequest {
  Board88 startBoard;  // the position before the first analysed move
  int startSide = kWhite;
  int startMoveNumber = 1;
  int firstPly = 0;  // plies counted from the game's start
  int lastPly = 0;
  const MoveRecord* moves = nullptr;       // the game's main line from its start
  const AnalysisEntry* entries = nullptr;  // one per ply, indexed from the game's start
  int notationStyle = 0;
  int secondsPerMove = 0;
  int winner = -1;  // 16 White, 32 Black, -1 none, 0 other results
  bool standardStart = true;
  int slightly = 65, better = 135, much = 450;  // thresholds in centipawns
  std::string extraText;                        // handed to the annotator as is (may be empty)
  // The explanation of one move (the Blunder Alert's "Why?"): no grading of
  // the game and no summary.
  bool explanation = false;
  // index: the annotated move's index in moves, which is the ply it is played
  // at (its entry's index); -1 for the game's start.
  std::function<void(int index, const std::string& text)> comment;
};

struct MentorServices {
  // The user's move was a blunder: the dialog takes over with the answer
  // queue paused and resumes it when it closes.
  std::function<void(GameRecord* game)> showBlunderAlert;
  // The mentor's score of a move, kept for the post-game analysis.
  std::function<void(GameRecord* game, int ply, int colour, int score)> recordMoveEvaluation;
  // The advice text for a mentor's variation read in the given position.
  // Runs on the advice worker thread: it touches only its arguments.
  std::function<std::string(const Board88& board, int side, int notationStyle,
                            const MoveRecord* variation, int count, bool withExplanation)>
      generateAdvice;
  // Writes comments through request.comment. Runs on the analysis worker.
  std::function<void(const AnnotationRequest& request)> annotateGame;
  // The Mentor Lines window: cleared when a task starts or ends, given each
  // thinking line and each statistics record the mentor reports (read from
  // the mentor's slot). Main thread.
  std::function<void(GameRecord* game)> clearMentorLines;
  std::function<void(GameRecord* game)> addMentorLine;
  std::function<void(GameRecord* game)> updateMentorStats;
  // The end of a game analysis opens the annotation window.
  std::function<void()> showAnnotationWindow;
  // The main window's modal state while the hint waits for the mentor
  // (0 enters it, 1 leaves it).
  std::function<void(int enable)> setModalState;
  // The current room's board view: a square's highlight bits, and setting
  // them (the board is redrawn). Empty: no board to mark.
  std::function<std::uint32_t(int square)> boardHighlight;
  std::function<void(int square, std::uint32_t bits)> setBoardHighlight;
  // The colour (16 or 32) the board's "Opening Moves" hints are for; 0 when
  // its teach-mode hints show something else.
  std::function<int()> openingHintsSide;
};
MentorServices& TheMentorServices();
void VisitSlots(const MentorServices& table, const SlotVisit& visit);

}  // namespace qv
