// The academy's timed tactic drill: ten positions of one puzzle kind, solved
// on the room's own board as fast as possible.
//
// A worker ("DrillBuildingThread") builds the ten positions while the user
// reads the instructions and solves the first ones. The worker and the drill
// share one build record (the positions and the count of those finished);
// the worker holds its own reference to it, so the positions live as long as
// either side needs them, and finishing a drill stops the worker and waits
// for its end before the drill is gone. A position is read only after the
// count has passed it.
//
// A small modeless window ("IDD_DRILL") shows the title, the position
// counter and the running time, with Skip and Cancel. A wrong move is taken
// back and costs 10 seconds. The clock is held while the next position is
// not ready and while another part of the program asks the user a question
// (BeginDrillClockHold .. EndDrillClockHold); held time does not count. A
// drill that was neither skipped nor cancelled may set a record in
// "Drills.rec", which is written at its end.
#pragma once

#include <cstdint>
#include <functional>

#include "chess/board.h"

class QDialog;

namespace qv {

struct GameRecord;
class BoardWindow;

inline constexpr int kDrillPositionCount = 10;
// A wrong move costs this many milliseconds.
inline constexpr std::uint32_t kDrillPenaltyMs = 10000;
// The game flags of a drill position's game: clocks stopped, a curriculum
// drill game (its user moves are checked against the answer), engines wait,
// a set-up position.
inline constexpr std::uint32_t kTacticDrillGameFlags = 0x2000A800;

// The running drill's window, null when no drill runs in the current room.
QDialog* CurriculumDrillWindow();
bool CurriculumDrillRunning();

// Opens and closes a clock hold; nothing without a drill.
void BeginDrillClockHold();
void EndDrillClockHold();
// Ends the running drill without a record, as its Cancel button does.
void CancelCurriculumDrill();

// The board's event handler while a drill runs: the right button is taken,
// a user move is played and, in a drill game, checked against the answer.
int TacticDrillBoardHandler(BoardWindow* window, std::uint32_t event, std::uintptr_t wParam,
                            std::intptr_t lParam, std::intptr_t data);

// What tests look at: how many positions the worker has finished, a finished
// position (with its answer in bytes 12 and 13), the position being solved,
// the penalty so far, and the milliseconds clock the drill reads.
int TacticDrillPositionsReady();
bool TacticDrillPosition(int index, Board88& board);
int TacticDrillCurrent();
std::uint32_t TacticDrillPenalty();
bool TacticDrillClockHeld();
void SetTacticDrillClock(std::function<std::uint32_t()> clock);

}  // namespace qv
