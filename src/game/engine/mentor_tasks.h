// The mentor's tasks: the third player slot of a game runs one task at a time
// besides its continuous analysis lines (advice, a hint, a blunder check of the
// user's move, mate solving, game analysis and the explanation of a blunder).
// Main thread only, except PostMentorWork; the mentor's answers arrive through
// the answer queue, and the room timer calls PollMentorTasks once a tick for
// what the workers hand back and for the mentor that never answers.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/window_table.h"
#include "chess/board.h"
#include "game/engine_connection.h"
#include "platform/guid.h"

namespace qv {

struct GameRecord;
struct EngineSlot;

// Task flags of GameRecord::mentorTasks.
inline constexpr std::uint32_t kTaskMentorLines = 0x01;
inline constexpr std::uint32_t kTaskAdvice = 0x02;
inline constexpr std::uint32_t kTaskAdviceOther = 0x04;
inline constexpr std::uint32_t kTaskGameAnalysis = 0x08;
inline constexpr std::uint32_t kTaskMateSolving = 0x10;
inline constexpr std::uint32_t kTaskHint = 0x20;
inline constexpr std::uint32_t kTaskBlunderCheck = 0x40;
inline constexpr std::uint32_t kTaskBlunderExplanation = 0x80;

// Status line 2 while the mentor works: "Mentor:" (text 286), a blank and
// the task's text (texts 287 to 293).
inline constexpr const char* kMentorStatusLabel = "Mentor:";
inline constexpr const char* kMentorInactiveText = "Inactive";
inline constexpr const char* kMentorCommentingText = "Commenting";
inline constexpr const char* kMentorAdviceText = "Generating Advice";
inline constexpr const char* kMentorAnalyzingText = "Analyzing";
inline constexpr const char* kMentorSolvingText = "Solving for Mate";
inline constexpr const char* kMentorBlunderCheckText = "Checking for Blunder";
inline constexpr const char* kMentorHintText = "Generating Hint";
// What the user is told when a task is given up.
inline constexpr const char* kMentorSilentText =
    "The mentor did not answer in time, so its task was stopped.";
inline constexpr const char* kMentorEndedText =
    "The mentor's engine has stopped running, so its task was stopped.";

// The mentor personality of [mentor] personality in the user's ini when none is set.
inline constexpr const char* kDefaultMentorName = "Quorvane";
inline constexpr int kMentorRating = 2700;

// The longest main line the mentor is set up with.
inline constexpr int kMaxMentorLine = 32768;

// The Solve For Mate window's message: wParam 1 solved, 3 statistics, 4 a
// thinking line; lParam 0. The statistics and the line travel as the
// message's SolveNews.
inline constexpr std::uint32_t WM_QV_SOLVESTATE = 0x810A;
inline constexpr std::uintptr_t kSolveSolved = 1;
inline constexpr std::uintptr_t kSolveStatistics = 3;
inline constexpr std::uintptr_t kSolveThinking = 4;

// What the solving tells its window with a state.
struct SolveNews {
  ThinkingLine line;       // kSolveThinking
  EngineStats statistics;  // kSolveStatistics
};
// The solving's window: called with each state and its news (main thread).
using SolveWindow = std::function<void(std::uintptr_t state, const SolveNews& news)>;

// The advice window's state message (WM_QV_ADVICESTATE) wParam values.
inline constexpr std::uintptr_t kAdviceWritten = 1;
inline constexpr std::uintptr_t kAdviceFailed = 3;

// The evaluation word of a move after a blunder check of it (MoveRecord::tag):
// the mentor's score of the position after the move from White's point of view
// in the low 16 bits (signed), the destination square of the expected reply in
// bits 16 to 23 and its origin in bits 24 to 31. A check whose line had no
// reply stores kNoReplySquare for both squares.
inline constexpr int kNoReplySquare = 0x7F;
std::int32_t EvaluationWord(int score, int replyFrom, int replyTo);
int EvaluationScore(std::int32_t word);
int ExpectedReplyFrom(std::int32_t word);
int ExpectedReplyTo(std::int32_t word);
// Whether the word holds a check's result (a move never checked holds 0 or -1).
bool HasEvaluation(std::int32_t word);

// 1 when started (the record is the task's own: the blunder-check record, an
// analysis record or the solving window), 0 when refused, when the mentor's
// engine does not start, and for the lines when the mentor already runs (the
// request is counted all the same).
int StartMentorTask(GameRecord* game, std::uint32_t task, void* record);
// 1 when that task was running.
int EndMentorTask(GameRecord* game, std::uint32_t task);
// count -1 keeps the current line count. 0 when refused or when the main line
// is too long to copy.
int SetMentorLines(GameRecord* game, int count);
void StopMentorLines(GameRecord* game);
// The lines' mentor leaves its analysis, is set up on the game's position
// again and goes back into analysis (after a take-back or a jump).
void RestartMentorLines(GameRecord* game);
// 1 when the hint step was taken.
int RequestHint(GameRecord* game);
// The hint state is process-wide: 0 nothing shown, 1 origin, 2 both squares.
int HintState();
// Back to 0, the hint's squares unmarked (the board calls it when the game changes).
void ResetHintState();
void CheckForBlunder(GameRecord* game);
void CancelBlunderCheck(GameRecord* game);
int RequestAdvice(GameRecord* game, int seconds, bool withExplanation);
// window hears the solving's states until the solving ends.
int StartMateSolving(GameRecord* game, SolveWindow window);
void EndMateSolving(GameRecord* game, bool goOn);
// The dispatch of the engines' answers hands the mentor's current answers
// here (answers from before the mentor's last set-up are dropped before).
// move: the legal move when it is legal in the game's position, else the
// engine's squares as they were given.
void OnMentorMove(const GameGuid& guid, const MoveRecord& move);
// line and statistics: as stored in the mentor's slot (score from White's view).
void OnMentorThinking(GameRecord* game, const ThinkingLine& line);
void OnMentorStats(GameRecord* game, const EngineStats& statistics);
// The mentor's "qv_solve" line after it reported a depth.
void OnMentorSolveDone(GameRecord* game);
// The mentor's program ended: every task is given up and the user told.
void OnMentorEnded(GameRecord* game);
int SendMentorLine(EngineSlot* slot, const std::string& text);
void CollectBookMoveArrows();
void ShowBookMoveArrows(int square, bool on);

// A task waiting for the mentor's move is given up (and the user told) when
// no move came within ten times levelSeconds, at least ten seconds, of
// running time (time while the answer queue is paused does not count). The
// hint, the blunder check and the advice watch themselves; a task that waits
// for a move again (an analysis step) calls it again.
void WatchMentorTask(GameRecord* game, int levelSeconds);
// The task waits for no move now (its worker is busy with the answers).
void UnwatchMentorTask(GameRecord* game);
// Any thread: work to run on the main thread at the next PollMentorTasks
// (the workers' results are applied there).
void PostMentorWork(std::function<void()> work);
// Main thread, once a tick of the room timer: runs the posted work, then
// gives up the tasks whose mentor is silent too long.
void PollMentorTasks();

}  // namespace qv
