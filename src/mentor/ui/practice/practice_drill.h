// The drill of a practice opening: the user plays the opening's moves for the
// sides chosen while the program plays the other side's moves from the
// opening itself. A wrong move is not kept and marks the move as missed, as a
// hint does; at the end of the opening the drill gives its accuracy mark. The
// drill window shows what the steps below tell it through a DrillView.
#pragma once

#include <string>

#include "chess/board.h"

namespace qv {

struct GameRecord;

// What the drill asks of its window and board.
class DrillView {
 public:
  virtual ~DrillView() = default;
  // The move list up to count moves.
  virtual void ShowMoves(int count) = 0;
  virtual void Prompt(const std::string& text) = 0;
  virtual void EnableHint(bool on) = 0;
  virtual void ClearHighlights() = 0;
  // The program played the game's current move.
  virtual void ProgramMoved(GameRecord* game) = 0;
  // The user's move was kept (the game's current move).
  virtual void UserMoved(GameRecord* game) = 0;
  // The opening is through: the board goes back to the room, the mark is shown.
  virtual void Finished(int accuracy) = 0;
};

inline constexpr const char* kPracticeFinishedText = "Opening Practice finished.";

// Runs the drill on from the game's position: the program's moves until the
// user is to move (prompt, hint on), or the end of the opening.
void PracticeStep(GameRecord* game, DrillView& view);
// A move the user made on the board. True when it was the opening's move: it
// is added to the game and the drill runs on. Otherwise the game keeps its
// position and the move is marked missed.
bool PracticeUserMove(GameRecord* game, const MoveRecord& move, DrillView& view);
// The opening's next move, marked missed, for the hint; false at the end.
bool PracticeHintMove(GameRecord* game, MoveRecord& out);

}  // namespace qv
