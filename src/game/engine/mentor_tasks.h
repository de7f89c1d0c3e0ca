// The mentor's tasks: the third player slot of a game runs one task at a time
// besides its continuous analysis lines (advice, a hint, a blunder check of the
// user's move, mate solving, game analysis and the explanation of a blunder).
// Main thread only; the mentor's answers arrive through the answer queue.
#pragma once

#include <cstdint>
#include <string>

#include "chess/board.h"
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

// 1 when started (the record is the task's own: the blunder-check record, an
// analysis record or the solving window), 0 when refused.
int StartMentorTask(GameRecord* game, std::uint32_t task, void* record);
// 1 when that task was running.
int EndMentorTask(GameRecord* game, std::uint32_t task);
// count -1 keeps the current line count. 0 when there is nothing to copy.
int SetMentorLines(GameRecord* game, int count);
void StopMentorLines(GameRecord* game);
// 1 when the hint step was taken.
int RequestHint(GameRecord* game);
// The hint state is process-wide: 0 nothing shown, 1 origin, 2 both squares.
int HintState();
void ResetHintState();
void CheckForBlunder(GameRecord* game);
void CancelBlunderCheck(GameRecord* game);
int RequestAdvice(GameRecord* game, int seconds, bool withExplanation);
int StartMateSolving(GameRecord* game, void* window);
void EndMateSolving(GameRecord* game, bool goOn);
// The dispatch of the engines' answers hands the mentor's lines here.
void OnMentorMove(const GameGuid& guid, const MoveRecord& move);
void OnMentorThinking(GameRecord* game, const std::string& line);
void OnMentorStats(GameRecord* game, const std::string& statistics);
int SendMentorLine(EngineSlot* slot, const std::string& text);
void CollectBookMoveArrows();
void ShowBookMoveArrows(int square, bool on);

}  // namespace qv
